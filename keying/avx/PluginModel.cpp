/*
 * Presents one plug-in to the host from a single shared description. SetPluginDescription has to
 * run before the host uses a model, because Describe, NewInstance and DescribeIO read that
 * description and answer false or null without it. Instances come from the description's factory
 * and are destroyed through DeleteInstance.
 */
#include "keying/avx/PluginModel.h"

#include <new>

namespace keying {
namespace avx {

namespace {
// Only the pointer is kept, so the description must stay alive as long as models use it.
const AvxPluginDescription* gDescription = nullptr;
}

void SetPluginDescription(const AvxPluginDescription* description)
{
    gDescription = description;
}

PluginModel::~PluginModel() = default;

// Every operation keeps exceptions on this side: the host is another module.
bool PluginModel::Describe()
{
    if (gDescription == nullptr)
        return false;
    try {
        SetType(1);
        SetName(gDescription->name);
        SetPluginVersion(2.0);
        SetVendor(gDescription->vendor);
        SetCategory(gDescription->category);
        return true;
    } catch (...) {
        return false;
    }
}

avxInstance_v1* PluginModel::NewInstance()
{
    if (gDescription == nullptr)
        return nullptr;
    try {
        return gDescription->newInstance();
    } catch (...) {
        return nullptr;
    }
}

bool PluginModel::DescribeIO()
{
    if (gDescription == nullptr)
        return false;
    try {
        AddFormat(0, 8, nullptr, 0);
        // The position in the description's table becomes the input's index, so reordering the
        // table renumbers the inputs.
        for (int i = 0; i < gDescription->inputCount; ++i)
            AddInput(i, gDescription->inputs[i].name, gDescription->inputs[i].id, 0);
        AddOutput(0, "Output", "output", 0);
        return true;
    } catch (...) {
        return false;
    }
}

void PluginModel::DeleteInstance(avxInstance_v1* instance)
{
    try {
        delete instance;
    } catch (...) {
    }
}

avxModel_v1* NewPluginModel()
{
    try {
        return new (std::nothrow) PluginModel;
    } catch (...) {
        return nullptr;
    }
}

}  // namespace avx
}  // namespace keying
