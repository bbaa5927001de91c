/*
 * Hands the command line to `runKavlo` and returns its result.
 */
#include "KavloApp/KavloApplication.h"

int main(int argc, char **argv)
{
    return kavlo::runKavlo(argc, argv);
}
