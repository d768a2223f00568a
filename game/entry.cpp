// The program's entry: the platform makes the program's folder the working
// directory (the score file lies beside the program), then the game runs.
#include "main.h"
#include "platform.h"

int main(int /*argc*/, char** argv) {
    ChangeToProgramFolder(argv[0]);
    return trovik::main();
}
