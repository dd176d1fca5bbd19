// The engine's error alerts (texts from the error string list) and its shared constants.
#pragma once
#include "port/MacTypes.h"

int ShowErrorAlert(int16_t item);
void BeepError();
int ShowErrorText(const char* text);
int ShowErrorAlertWithCaption(int16_t item, ConstStr255Param caption);
