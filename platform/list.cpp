// Object lists (TList) and the collection call.
//
// Features: a circular doubly linked chain of shared links around a sentinel;
// appending and removing in constant time (each object knows its link);
// removing an object that is not in the list does nothing; walks that
// tolerate any change to the list (see the walk rules in platform.h): a walk
// holds the next link before it hands out the current object, and a removed
// link keeps its successor, so a walk holding it goes on from where it was.
//
// Relies on: the standard library only.
#include "platform.h"

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------

// One place in a list. The chain owns its links forward (next); the backward
// pointer is plain, since every listed link is owned by its predecessor.
struct ListLink {
    std::shared_ptr<Object> value;  // null once removed
    std::shared_ptr<ListLink> next;
    ListLink* prev = nullptr;
    TList* owner = nullptr;  // the list that holds this link, while listed
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

void GCCollect() {
    // Shared ownership destroys every object as soon as the last holder lets
    // go, so nothing is ever waiting for a collection.
}

TList::TList() : head_(std::make_shared<ListLink>()) {
    head_->next = head_;
    head_->prev = head_.get();
}

TList::~TList() {
    // Undo the chain link by link: letting the sentinel go at once would free
    // a long list recursively, and the sentinel owns itself through the ring.
    std::shared_ptr<ListLink> link = std::move(head_->next);
    while (link && link != head_) {
        std::shared_ptr<ListLink> next = std::move(link->next);
        if (link->value) link->value->link_.reset();
        link->value.reset();
        link->owner = nullptr;
        link->prev = nullptr;
        link = std::move(next);
    }
    head_->prev = nullptr;
}

void TList::addLast(std::shared_ptr<Object> object) {
    if (!object) return;
    // An object is in one list at most: appending it again moves it.
    if (auto old = object->link_.lock(); old && old->owner != nullptr) old->owner->remove(object);
    auto link = std::make_shared<ListLink>();
    link->owner = this;
    link->prev = head_->prev;
    link->next = head_;
    object->link_ = link;
    link->value = std::move(object);
    ListLink* last = head_->prev;
    head_->prev = link.get();
    last->next = std::move(link);
    ++count_;
}

void TList::remove(const std::shared_ptr<Object>& object) {
    if (!object) return;
    std::shared_ptr<ListLink> link = object->link_.lock();
    if (!link || link->owner != this) return;
    link->prev->next = link->next;
    link->next->prev = link->prev;
    // The link keeps its successor: a walk that holds it goes on from there.
    link->prev = nullptr;
    link->owner = nullptr;
    object->link_.reset();
    link->value.reset();
    --count_;
}

int TList::count() const {
    return count_;
}

std::shared_ptr<ListLink> TList::firstLink() const {
    return head_->next;
}

std::shared_ptr<ListLink> TList::nextLink(const std::shared_ptr<ListLink>& link) {
    return link->next;
}

std::shared_ptr<Object> TList::linkValue(const std::shared_ptr<ListLink>& link) {
    return link->value;
}
