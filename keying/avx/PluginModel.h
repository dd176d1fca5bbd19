// The AVX adapter's model, the same for the three plug-ins apart from what their description
// names: the name, vendor and category it gives the host, its inputs and its instance class.
#pragma once
#include "sdk/avx/avxModel_v1.h"

namespace keying {
namespace avx {

struct AvxInput {
    const char* name;
    const char* id;
};

struct AvxPluginDescription {
    const char* name;
    const char* vendor;
    const char* category;
    const AvxInput* inputs;  // in index order
    int inputCount;
    // A new instance with its parameter defaults, or null.
    avxInstance_v1* (*newInstance)();
};

class PluginModel : public avxModel_v1 {
public:
    ~PluginModel() override;
    bool Describe() override;
    avxInstance_v1* NewInstance() override;
    bool DescribeIO() override;
    void DeleteInstance(avxInstance_v1* instance) override;
};

// The description of this module's plug-in; set once at load.
void SetPluginDescription(const AvxPluginDescription* description);
// The export's work: a new model, or null when it cannot be had.
avxModel_v1* NewPluginModel();

}  // namespace avx
}  // namespace keying
