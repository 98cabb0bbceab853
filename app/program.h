#pragma once
// The program's one entry, which every device's main calls.
#include "app/cheque_reference.h"
#include "display/device.h"

#include <optional>

// Runs cheque12 on `device` until it ends, by throwing ProgramEnded. With a reference, the
// run it names: the device's clock reads that date and time of day throughout, the
// cheques before it are made unseen, and the first pattern drawn is that cheque's.
[[noreturn]] void runProgram(Device& device, const std::optional<ChequeReference>& replay = {});
