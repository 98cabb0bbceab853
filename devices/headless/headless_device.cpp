#include "devices/headless/headless_device.h"

void HeadlessDevice::present(const Picture& picture) {
    if (picture.version == shownVersion_) return;
    shownVersion_ = picture.version;
    ++presents;
}

void HeadlessDevice::chequeBegun(const ChequeShown& shown) {
    if (onCheque) onCheque(shown);
    cheque = shown;
    ++chequesBegun;
}

void HeadlessDevice::beep() {
    if (onBeep) onBeep();
    ++beeps;
}

std::string HeadlessDevice::takeKey() {
    if (onKeyPoll) onKeyPoll();
    if (keys.empty()) {
        if (++emptyPolls_ > emptyPollLimit) throw KeyScriptExhausted{};
        return "";
    }
    emptyPolls_ = 0;
    std::string key = keys.front();
    keys.pop_front();
    return key;
}

void HeadlessDevice::waitForAnyKey() {
    if (!keysCanCome) return;
    waitedForKey = true;
    if (!keys.empty()) keys.pop_front();
}

void HeadlessDevice::writeTerminal(std::string_view utf8, bool isError) {
    (isError ? terminalErr : terminalOut) += utf8;
}
