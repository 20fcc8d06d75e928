// The program's entry routine.
#include "core/Application.h"

int main(int argc, char **argv)
{
    return RunApplication(argc, argv);
}
