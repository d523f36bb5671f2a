// embrik-host: the host application. One per user: a second start hands its request (a main
// window, the libraries on its command line) to the running host and ends.
#include "host/app/HostMain.h"

int main(int argc, char **argv) {
    return tandrel::runHost(argc, argv);
}
