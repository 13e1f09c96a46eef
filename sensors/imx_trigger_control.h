#pragma once
// The FPGA trigger-control word of the Sony drivers that leave the trigger timer alone:
// read the control word, set the output bits 0x108, and write it back with the source
// and enable of the mode (0 continuous: source 0, off; 1 software: source 6, on;
// 2 hardware: the source read back, on). Other modes do nothing.
#include "camera/imginf.h"

// 0, or the first failing device result.
int WriteTriggerControlForMode(imginf* device, int mode);
