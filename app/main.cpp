// DRAVIK10: the program entry.
#include <cstdio>

int main()
{
    // The program shell (start-up, routine binding and the main flow) is not part of this build yet.
    std::fputs("dravik10: the program shell is not built yet; nothing to run.\n", stderr);
    return 1;
}
