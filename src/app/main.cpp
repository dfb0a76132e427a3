#include "Application.h"

int main(int argc, char** argv) {
    return RunProgram(argc, argv) == 0 ? 0 : 1;
}
