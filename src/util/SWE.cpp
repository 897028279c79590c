#include "util/SWE.h"

#include <cstdio>
#include <string>

#include "shared/DrDef.h"
#include "shared/TAppInterface.h"
#include "util/Strings.h"

void SWE(Integer No) {
    std::string text = "Software error " + i2s(No);
    if (Anwendung != nullptr)
        Anwendung->Message_Box(text, mfError | mfCancelButton);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}
