#pragma once
// Every file is compiled with hidden visibility, so the control's shared library (libTallyvaneXL.so) shows a host
// only what is marked with TVXL_EXPORT: the C interface it is loaded through.

#define TVXL_EXPORT __attribute__((visibility("default")))
