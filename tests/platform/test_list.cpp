// Object lists: the walk rules the game's frame relies on, removal of what is
// not listed, and the lifetime of listed objects.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform.h"

namespace {

// An Object that carries an id, so a walk's order can be compared as a list of ids.
struct tItem : Object {
    explicit tItem(int id) : id(id) {}
    int id;
};

// An Object of another type, put in the list to check that a typed walk passes over it.
struct tOther : Object {};

// A list of items 1..n, and what each visited item does in its step.
struct Fixture {
    ListRef list = CreateList();
    // Holds each item by id beside the list, so removing an item from the list leaves it alive and
    // still reachable for the rest of the test. Adding an id again overwrites its entry.
    std::map<int, std::shared_ptr<tItem>> items;
    std::shared_ptr<tItem> add(int id) {
        auto item = std::make_shared<tItem>(id);
        items[id] = item;
        ListAddLast(list, item);
        return item;
    }
    // The list's current order, read with the same typed walk the game uses.
    std::vector<int> ids() {
        std::vector<int> out;
        list->forEach<tItem>([&](const std::shared_ptr<tItem>& item) { out.push_back(item->id); });
        return out;
    }
};

struct WalkCase {
    const char* name;
    int size;
    // The step of the visited item; may change the list.
    std::function<void(Fixture&, tItem&)> step;
    // Ids in the order the walk reached them; after is the list's order once the walk has ended.
    std::vector<int> visited;
    std::vector<int> after;
};

// The step is given only a reference, so the item's shared pointer is looked up in the map to hand
// to ListRemove.
void removeSelf(Fixture& f, tItem& item) {
    ListRemove(f.list, f.items[item.id]);
}

// The table shows that an item appended during a walk is visited only if the current item was not
// the last one at that moment. In "append from the appended one" (size 2), item 1 appends 3, and 3
// is visited. Item 3 then appends 5 while 3 is last, so 5 is listed but never visited. In "removed
// and appended again", item 1 goes to the end while 2 is still ahead of it, so it is visited a
// second time.
const WalkCase kWalkCases[] = {
    {"oldest first", 3, [](Fixture&, tItem&) {}, {1, 2, 3}, {1, 2, 3}},
    {"remove the current",
     3,
     [](Fixture& f, tItem& i) {
         if (i.id == 2) removeSelf(f, i);
     },
     {1, 2, 3},
     {1, 3}},
    {"every item removes itself", 3, removeSelf, {1, 2, 3}, {}},
    {"remove the next one",
     3,
     [](Fixture& f, tItem& i) {
         if (i.id == 1) ListRemove(f.list, f.items[2]);
     },
     {1, 3},
     {1, 3}},
    {"append while the current is not last",
     3,
     [](Fixture& f, tItem& i) {
         if (i.id == 2) f.add(4);
     },
     {1, 2, 3, 4},
     {1, 2, 3, 4}},
    {"append from the appended one",
     2,
     [](Fixture& f, tItem& i) {
         if (i.id == 1 || i.id == 3) f.add(i.id + 2);
     },
     {1, 2, 3},
     {1, 2, 3, 5}},
    {"append while the current is last",
     3,
     [](Fixture& f, tItem& i) {
         if (i.id == 3) f.add(4);
     },
     {1, 2, 3},
     {1, 2, 3, 4}},
    {"last removes itself, then appends",
     3,
     [](Fixture& f, tItem& i) {
         if (i.id != 3) return;
         removeSelf(f, i);
         f.add(4);
     },
     {1, 2, 3},
     {1, 2, 4}},
    {"appended and removed before its turn",
     3,
     [](Fixture& f, tItem& i) {
         if (i.id != 1) return;
         f.add(4);
         ListRemove(f.list, f.items[4]);
     },
     {1, 2, 3},
     {1, 2, 3}},
    {"removed twice in one step",
     3,
     [](Fixture& f, tItem& i) {
         if (i.id != 2) return;
         removeSelf(f, i);
         removeSelf(f, i);
     },
     {1, 2, 3},
     {1, 3}},
    {"removed and appended again: visited again",
     2,
     [](Fixture& f, tItem& i) {
         if (i.id != 1) return;
         removeSelf(f, i);
         ListAddLast(f.list, f.items[1]);
     },
     {1, 2, 1},
     {2, 1}},
};

TEST(ListTest, WalkRulesTable) {
    for (const WalkCase& c : kWalkCases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        for (int id = 1; id <= c.size; ++id) f.add(id);
        std::vector<int> visited;
        // After 19 steps the step stops running while visits go on being recorded. A rule that
        // kept appending would therefore still end, with a visited list the expectations would not
        // match.
        int guard = 0;
        f.list->forEach<tItem>([&](const std::shared_ptr<tItem>& item) {
            visited.push_back(item->id);
            if (++guard < 20) c.step(f, *item);
        });
        EXPECT_EQ(visited, c.visited);
        EXPECT_EQ(f.ids(), c.after);
        // The count must agree with what a walk finds.
        EXPECT_EQ(CountList(f.list), static_cast<int>(c.after.size()));
    }
}

TEST(ListTest, WalkHoldsTheObjectItRemoved) {
    Fixture f;
    f.add(1);
    f.add(2);
    f.items.clear();  // the list is the only holder now
    std::weak_ptr<tItem> second;
    f.list->forEach<tItem>([&](const std::shared_ptr<tItem>& item) {
        if (item->id != 2) return;
        second = item;
        // ListRemove is handed the pointer as an Object pointer, which is the form the list
        // stores.
        ListRemove(f.list, std::static_pointer_cast<Object>(item));
        EXPECT_EQ(item->id, 2);  // still valid to the end of its step
        EXPECT_FALSE(second.expired());
    });
    // After forEach returns, no one holds item 2 any longer. The walk kept it alive only until its
    // step ended.
    EXPECT_TRUE(second.expired());
    EXPECT_EQ(CountList(f.list), 1);
}

TEST(ListTest, RemovingWhatIsNotListedDoesNothing) {
    Fixture f;
    f.add(1);
    f.add(2);
    Fixture other;
    auto foreign = other.add(7);
    auto loose = std::make_shared<tItem>(9);
    // An item held by another list, one in no list, and null: none of them may change this list or
    // the other one.
    ListRemove(f.list, foreign);
    ListRemove(f.list, loose);
    ListRemove(f.list, nullptr);
    EXPECT_EQ(f.ids(), (std::vector<int>{1, 2}));
    EXPECT_EQ(other.ids(), (std::vector<int>{7}));
}

TEST(ListTest, TypedWalkSkipsOtherTypes) {
    Fixture f;
    f.add(1);
    ListAddLast(f.list, std::make_shared<tOther>());
    f.add(2);
    EXPECT_EQ(f.ids(), (std::vector<int>{1, 2}));
    int all = 0;
    // An untyped walk over Object reaches every entry, the tOther included.
    f.list->forEach<Object>([&](const std::shared_ptr<Object>&) { ++all; });
    EXPECT_EQ(all, 3);
    EXPECT_EQ(CountList(f.list), 3);
}

TEST(ListTest, AnObjectIsInOneListAtMost) {
    Fixture a;
    Fixture b;
    auto item = a.add(1);
    a.add(2);
    // Appending to b takes the item out of a. It is not copied into both lists.
    ListAddLast(b.list, item);
    EXPECT_EQ(a.ids(), (std::vector<int>{2}));
    EXPECT_EQ(b.ids(), (std::vector<int>{1}));
    ListAddLast(b.list, item);  // appending again moves it to the end of its own list
    b.add(3);
    // The item is already last, so appending it again leaves it alone and adds no duplicate.
    ListAddLast(b.list, item);
    EXPECT_EQ(b.ids(), (std::vector<int>{3, 1}));
    EXPECT_EQ(CountList(b.list), 2);
}

TEST(ListTest, DroppedListReleasesItsObjects) {
    std::weak_ptr<tItem> watched;
    auto survivor = std::make_shared<tItem>(5);
    {
        auto list = CreateList();
        auto item = std::make_shared<tItem>(1);
        watched = item;
        ListAddLast(list, std::move(item));
        ListAddLast(list, survivor);
        // Long enough that tearing the chain down recursively would overflow
        // the stack.
        for (int i = 0; i < 200000; ++i) ListAddLast(list, std::make_shared<tItem>(i));
    }
    GCCollect();
    // The item was owned only by the dropped list, so it must be gone once GCCollect has run.
    EXPECT_TRUE(watched.expired());
    // The survivor is free to join another list.
    auto next = CreateList();
    ListAddLast(next, survivor);
    EXPECT_EQ(CountList(next), 1);
}

}  // namespace
