#include "app/ApplicationEntry.h"

int main(int argc, char** argv)
{
    return velm::runApplication(argc, argv);
}
