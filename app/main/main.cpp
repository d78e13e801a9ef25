#include <cstdio>

int main(int argc, char** argv) {
    std::puts("ChirpPuppet: the engine core is not wired up yet.");
    return 0;
}
