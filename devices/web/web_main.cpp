// cheque12 in a browser: the program on the page's device, drawing first the cheque the
// page's address names, if any. When it ends the page says so and offers to start again.
#include "app/program.h"
#include "devices/web/web_device.h"

int main() {
    int status = 0;
    try {
        WebDevice device;
        runProgram(device, addressReference());
    } catch (const ProgramEnded& ended) {
        status = ended.status;
    }
    showProgramEnded(status);
    return status;
}
