// Result codes of the file layer and the readers beyond those every layer shares.
#pragma once
#include "port/MacTypes.h"

enum : OSErr {
    fileNotOpenErr = -23,  // read or write on an opener that holds no file
    fnfErr = -43,          // the file cannot be opened
    quickTimeSuccessErr = -9995,  // a graphics importer's answer that still counts as success
};
