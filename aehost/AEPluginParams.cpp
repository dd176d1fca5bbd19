// The parameter side of AEPluginHandler: hosted parameters become engine parameters (described
// under their engine ids, checkbox and popup values in the filter's settings), and the animated
// values are written back into the plug-in's definitions before each frame.
#include "aehost/AEPluginHandler.h"

#include "aehost/FixedConvert.h"
#include "aehost/HostedParamDescriptions.h"
#include "engine/BaseTrack.h"
#include "engine/KeyFrameList.h"
#include "engine/ParamValue.h"
#include "engine/TrackAction.h"
#include "port/LException.h"
#include "port/Menus.h"
#include "port/StringHelpers.h"
#include <cmath>
#include <cstring>

namespace {

// Alpha goes into the top byte and blue into the lowest: alpha 255, red 16, green 32, blue 48 give
// 0xFF102030. SetColorValue takes colours apart in the same layout.
uint32_t PixelToEngineWord(const PF_Pixel& p)
{
    return uint32_t(p.alpha) << 24 | uint32_t(p.red) << 16 | uint32_t(p.green) << 8 | uint32_t(p.blue);
}

ParamDescription Describe(float min, float max, float displayMin, float displayMax, uint8_t type, uint8_t flag,
                          int32_t extra, float defaultValue)
{
    return ParamDescription{min, max, displayMin, displayMax, type, flag, extra, defaultValue};
}

// Checkbox and popup values are kept with the parameters of the owner's track action. Null means
// there is no owner or no action, and callers then store nothing or use 0.
IdRegistry* ChoiceRegistry(BaseTrack* owner)
{
    if (owner == nullptr)
        return nullptr;
    TrackAction* action = owner->GetTrackAction();
    return action != nullptr ? &action->GetParams() : nullptr;
}

int32_t ChoiceDefault(const PF_ParamDef& def)
{
    // Plug-ins count popup choices from 1 and the engine from 0, so a popup default of 3 becomes
    // 2. A checkbox default is used as it is.
    return def.param_type == PF_Param_CHECKBOX ? int32_t(def.u.bd.dephault) : int32_t(def.u.pd.dephault) - 1;
}

}  // namespace

void DeleteNativeMenu(XMenu* menu)
{
    delete menu;
}

PF_ParamDef* AEPluginHandler::ParamAt(uint32_t index) const
{
    // Two counts are tested because num_params sits in a record whose address the plug-in
    // receives; the list's own count keeps a changed value from leading past the pointer array.
    if (mParams == nullptr || mParamList == nullptr || index >= uint32_t(mInData.num_params) ||
        index >= mParamList->GetCount())
        return nullptr;
    return mParams[index];
}

// For module 2 and index 5, a slider gets 2 * 65536 + 5 = 131077 and a point gets that id for X
// and 132077 for Y. A checkbox or popup gets 10005, without the module, because its value is kept
// in the filter's own settings. A second id of 0 means there is none.
void AEPluginHandler::MakeParamIds(uint32_t index, const PF_ParamDef& def, int32_t& firstId, int32_t& secondId) const
{
    secondId = 0;
    if (def.param_type == PF_Param_CHECKBOX || def.param_type == PF_Param_POPUP) {
        firstId = int32_t(kFirstChoiceId + index);
        return;
    }
    firstId = ParamCode(index);
    if (def.param_type == PF_Param_POINT)
        secondId = firstId + 1000;
}

int16_t AEPluginHandler::AddParam(int32_t index, const PF_ParamDef& def)
{
    // Parameters are declared while the plug-in sets them up, and only then: a list that grew
    // later would run past the handler's array and the count its record was written with.
    if (!mAcceptingParams || mCommand != PF_Cmd_PARAMS_SETUP)
        return int16_t(PF_Err_INTERNAL_STRUCT_DAMAGED);
    // The last index accepted is 999. Offsets 1000 to 1999 stay free for the Y components, which
    // lie 1000 above their X.
    if (uint32_t(mInData.num_params) >= kMaxParams)
        return int16_t(PF_Err_INTERNAL_STRUCT_DAMAGED);
    mInData.num_params += 1;
    // Ids follow the order of declaration. The first call is the one BuildParams makes for the
    // input layer, so that layer gets 0; the index argument is only passed on to AddParamDef.
    const uint32_t i = uint32_t(mInData.num_params - 1);
    int32_t firstId = 0, secondId = 0;
    MakeParamIds(i, def, firstId, secondId);
    AEParamEntry entry(def, firstId, secondId);
    switch (def.param_type) {
    case PF_Param_SLIDER: {
        const PF_SliderDef& s = def.u.sd;
        SetHostedParamDescription(firstId, Describe(float(s.valid_min), float(s.valid_max), float(s.slider_min),
                                                    float(s.slider_max), kParamPlain, 0, firstId, float(s.dephault)));
        break;
    }
    // Fixed-point numbers carry 16 fraction bits: 98304 / 65536 gives 1.5.
    case PF_Param_FIX_SLIDER: {
        const PF_SliderDef& s = def.u.fd;
        SetHostedParamDescription(firstId, Describe(float(s.valid_min) / 65536.0f, float(s.valid_max) / 65536.0f,
                                                    float(s.slider_min) / 65536.0f, float(s.slider_max) / 65536.0f,
                                                    kParamPlain, 0, firstId, float(s.dephault) / 65536.0f));
        break;
    }
    case PF_Param_ANGLE:
        // The range is the host's choice, just under 100 full turns either way; only the default
        // comes from the definition.
        SetHostedParamDescription(firstId, Describe(-35999.0f, 35999.0f, -35999.0f, 35999.0f, kParamAngle, 0, 0,
                                                    float(def.u.ad.dephault) / 65536.0f));
        break;
    case PF_Param_COLOR:
        // The description holds its default as a float, so the colour word travels as raw bits.
        // Converting it as a number would lose low bits, since a float keeps only 24 significant
        // ones.
        SetHostedParamDescription(firstId, Describe(0.0f, 0.0f, 0.0f, 0.0f, kParamColor, 0, 0,
                                                    BitsToFloat(PixelToEngineWord(def.u.cd.dephault))));
        break;
    case PF_Param_POINT: {
        const PF_PointDef& p = def.u.td;
        const bool bounded = p.restrict_bounds != 0;
        // Positions are fractions of the picture. A bounded point stays between 0 and 1, a free
        // one may lie up to 100 picture sizes outside, with a narrower range for display.
        const float min = bounded ? 0.0f : -100.0f, max = bounded ? 1.0f : 100.0f;
        const float displayMin = bounded ? 0.0f : -1.5f, displayMax = bounded ? 1.0f : 2.0f;
        // Defaults come as fixed-point percent: 3276800 / 65536 is 50 percent, and times 0.01 that
        // is 0.5, the middle of the picture.
        SetHostedParamDescription(firstId, Describe(min, max, displayMin, displayMax, kParamHorzCoord, 1, firstId,
                                                    float(p.x_dephault) / 65536.0f * 0.01f));
        SetHostedParamDescription(secondId, Describe(min, max, displayMin, displayMax, kParamVertCoord, 1, secondId,
                                                     float(p.y_dephault) / 65536.0f * 0.01f));
        break;
    }
    case PF_Param_CHECKBOX:
    case PF_Param_POPUP:
        if (IdRegistry* registry = ChoiceRegistry(mOwner))
            registry->Insert(uint32_t(firstId), ChoiceDefault(def));
        break;
    default:
        break;
    }
    // Stored with the entry and not in mParamList, which does not exist yet; BuildParams copies
    // the entry's list once the plug-in has declared everything.
    mEntry.AddParamDef(index, entry);
    return 0;
}

int16_t AEPluginHandler::BuildParams()
{
    // The work is done once per binding, so methods that need the list can simply call this first;
    // a later call returns 0 at once.
    if (mParamList)
        return 0;
    // No record for the module id: the registry's answer.
    if (!mEntry.IsValid())
        throw LException('asrt');
    PF_Err result = 0;
    // The declared list stays with the entry, so a handler that finds one there skips the command
    // and only copies the list.
    if (!mEntry.HasParamList()) {
        // Must come before AddParam, which refuses parameters under any other command. If
        // CallAEPlugin has to run the global set-up in between, it restores this command
        // afterwards.
        SetCommand(PF_Cmd_PARAMS_SETUP);
        PF_ParamDef layer;
        std::memset(&layer, 0, sizeof layer);
        layer.param_type = PF_Param_LAYER;
        std::strcpy(layer.name, "Input Layer");
        layer.u.ld.dephault = -1;
        {
            // Takes the permission back on every way out, including the early return below and an
            // exception during the call.
            struct Accepting {
                bool& flag;
                explicit Accepting(bool& f) : flag(f) { flag = true; }
                ~Accepting() { flag = false; }
            } accepting(mAcceptingParams);
            // The input layer goes in ahead of the plug-in's own parameters, which therefore start
            // at index 1.
            const int16_t added = AddParam(-1, layer);
            if (added != 0)
                return added;
            result = CallAEPlugin();
        }
        // AddParam has counted num_params up, layer included: a plug-in that adds four parameters
        // gives 5.
        mEntry.ValidateParamList(uint32_t(mInData.num_params));
    }
    if (!mEntry.HasParamList())
        return int16_t(PF_Err_INTERNAL_STRUCT_DAMAGED);
    // A copy of its own, because SetNumberValue and the other setters write this filter's animated
    // values into the definitions, and other filters of the same plug-in must not see them.
    mParamList.reset(new AEParamList(mEntry.GetParamList()));
    mParams = mParamList->GetParamPointers();
    // Set from the copy because AddParam never ran in this handler when the entry already had a
    // list, and num_params would still be 0.
    mInData.num_params = int32_t(mParamList->GetCount());
    SeedChoiceDefaults();
    return int16_t(result);
}

void AEPluginHandler::SeedChoiceDefaults()
{
    // Every filter of the plug-in gets the defaults, not only the one whose handler set it up;
    // values already there (read or chosen) stay.
    IdRegistry* registry = ChoiceRegistry(mOwner);
    if (registry == nullptr || !mParamList)
        return;
    for (uint32_t i = 0; i < mParamList->GetCount(); ++i) {
        const AEParamEntry* entry = mParamList->GetEntry(i);
        const int32_t type = entry->GetType();
        if ((type == PF_Param_CHECKBOX || type == PF_Param_POPUP) && !registry->Contains(uint32_t(entry->GetId())))
            registry->Insert(uint32_t(entry->GetId()), ChoiceDefault(entry->Def()));
    }
}

uint32_t AEPluginHandler::GetParamCount()
{
    BuildParams();
    return uint32_t(mInData.num_params);
}

void AEPluginHandler::CopyParamEntry(uint32_t index, AEParamEntry& out)
{
    // An index out of range throws here, while ParamAt answers null for it.
    if (!mParamList || index >= uint32_t(mInData.num_params) || index >= mParamList->GetCount())
        throw LException('asrt');
    out.CopyFrom(*mParamList->GetEntry(index));
}

void AEPluginHandler::GetParamEntry(uint32_t index, PF_ParamDef& out)
{
    BuildParams();
    AEParamEntry entry;
    CopyParamEntry(index, entry);
    std::memcpy(&out, &entry.Def(), sizeof out);
    // A popup's choice text belongs to the copy, which goes now: the plug-in's own text is handed on.
    if (out.param_type == PF_Param_POPUP)
        out.u.pd.choices = mParamList->GetEntry(index)->Def().u.pd.choices;
    // The caller gets the engine id made by MakeParamIds, whatever id the definition carried.
    out.uu.id = entry.GetId();
}

int32_t AEPluginHandler::FindIndexOfId(uint32_t id, bool& yComponent)
{
    yComponent = false;
    // Looked up by the entry's own ids first, so that every index can be named.
    if (mParamList) {
        for (uint32_t i = 0; i < mParamList->GetCount(); ++i) {
            const AEParamEntry* entry = mParamList->GetEntry(i);
            if (uint32_t(entry->GetId()) == id)
                return int32_t(i);
            if (entry->GetSecondId() != 0 && uint32_t(entry->GetSecondId()) == id) {
                yComponent = true;
                return int32_t(i);
            }
        }
    }
    // Used when there is no list or no entry has the id: 10005 gives index 5.
    if (id >= kFirstChoiceId && id <= kFirstChoiceId + 127)
        return int32_t(id - kFirstChoiceId);
    // The index is in the low 16 bits: 131077 gives 5, while 132077 gives 1005, which becomes 5
    // with yComponent set. The result is not compared with the list here; both callers pass it to
    // CopyParamEntry, which throws when it is out of range.
    int32_t index = int32_t(id % 65536);
    if (index > 1000) {
        index -= 1000;
        yComponent = true;
    }
    return index;
}

void AEPluginHandler::GetParamName(uint32_t id, Str255 out)
{
    BuildParams();
    bool y = false;
    const int32_t index = FindIndexOfId(id, y);
    AEParamEntry entry;
    CopyParamEntry(uint32_t(index), entry);
    char name[33];
    std::memcpy(name, entry.Def().name, 32);
    name[32] = 0;  // the plug-in's text may lack its terminator
    CopyCToPascal(out, name);
    if (entry.GetType() == PF_Param_POINT) {
        // Pascal strings with the length first, so the two halves of a point named Center read
        // Center X and Center Y.
        static const unsigned char kX[] = {2, ' ', 'X'}, kY[] = {2, ' ', 'Y'};
        AppendPString(out, y ? kY : kX);
    }
}

XMenu* AEPluginHandler::BuildPopupMenu(uint32_t id)
{
    BuildParams();
    bool y = false;
    const int32_t index = FindIndexOfId(id, y);
    Str255 title;
    GetParamName(id, title);
    AEParamEntry entry;
    CopyParamEntry(uint32_t(index), entry);
    XMenu* menu = new XMenu(int16_t(id), title);
    // Until it is returned the menu is held by a plain pointer, so a failure while adding items
    // has to free it before the exception goes on.
    try {
        // Another parameter type has no choice text, which leaves a menu with a title and no
        // items.
        const char* text = entry.GetType() == PF_Param_POPUP ? entry.GetChoices() : nullptr;
        // The plug-in's count, limited to what a menu can sensibly hold.
        int16_t count = entry.GetType() == PF_Param_POPUP ? entry.Def().u.pd.num_choices : 0;
        if (count > kMaxPopupChoices)
            count = kMaxPopupChoices;
        const char* position = text;
        for (int16_t k = 0; text != nullptr && k < count; ++k) {
            // The choices are one text divided by bars. For Red|Green|Blue with a count of 4 the
            // items are Red, Green, Blue and then Red again.
            const char* bar = std::strchr(position, '|');
            const size_t length = bar != nullptr ? size_t(bar - position) : std::strlen(position);
            Str255 item;
            // The length byte cannot hold more than 255, so a longer choice is cut.
            item[0] = uint8_t(length > 255 ? 255 : length);
            std::memcpy(item + 1, position, item[0]);
            menu->InsertItem(item, 0, k);
            // Past the last choice the text starts again from its beginning.
            position = bar != nullptr ? bar + 1 : text;
        }
    } catch (...) {
        delete menu;
        throw;
    }
    return menu;
}

void AEPluginHandler::SetNumberValue(uint32_t index, float value, int16_t component)
{
    // A missing list is treated as a caller's mistake and throws, whereas an index without a
    // definition is passed over quietly.
    if (!mParamList)
        throw LException('asrt');
    PF_ParamDef* def = ParamAt(index);
    if (def == nullptr)
        return;
    switch (def->param_type) {
    case PF_Param_SLIDER:
        // Rounds down and not toward zero, so -2.5 becomes -3.
        def->u.sd.value = TruncToInt32(std::floor(double(value)));
        break;
    case PF_Param_FIX_SLIDER:
        def->u.fd.value = TruncToInt32(double(value) * 65536.0);
        break;
    case PF_Param_ANGLE:
        def->u.ad.value = TruncToInt32(double(value) * 65536.0);
        break;
    case PF_Param_POINT:
        // Component 2 is Y and any other value means X. The position is a fraction of the size
        // from SetInputSize: 0.25 of a width of 640 is 160 pixels, stored in fixed point as
        // 10485760.
        if (component == 2)
            def->u.td.y_value = TruncToInt32(float(mInData.height) * value * 65536.0f);
        else
            def->u.td.x_value = TruncToInt32(float(mInData.width) * value * 65536.0f);
        break;
    default:
        break;
    }
}

void AEPluginHandler::SetChoiceValue(uint32_t index, int32_t value)
{
    if (!mParamList)
        throw LException('asrt');
    PF_ParamDef* def = ParamAt(index);
    if (def == nullptr)
        return;
    // A checkbox takes the engine's number unchanged; a popup needs 1 added, so 0 selects the
    // plug-in's first choice.
    if (def->param_type == PF_Param_CHECKBOX)
        def->u.bd.value = value;
    else if (def->param_type == PF_Param_POPUP)
        def->u.pd.value = value + 1;
}

void AEPluginHandler::SetColorValue(uint32_t index, uint32_t engineColour)
{
    if (!mParamList)
        throw LException('asrt');
    PF_ParamDef* def = ParamAt(index);
    if (def == nullptr || def->param_type != PF_Param_COLOR)
        return;
    PF_Pixel& p = def->u.cd.value;
    p.alpha = 255;  // the engine's alpha is not passed on
    p.red = uint8_t(engineColour >> 16);
    p.green = uint8_t(engineColour >> 8);
    p.blue = uint8_t(engineColour);
}

void AEPluginHandler::CheckoutParamValues()
{
    if (!mParamList)
        return;
    // Values come from the keys Apply was given; without keys a new ParamValue for the code is
    // used.
    auto valueOf = [this](int32_t code) {
        if (mKeys != nullptr)
            return mKeys->GetCurrentParamValue(code);
        return ParamValue(code, kInterpLinear);
    };
    // Choices are looked up by choice id, in the keys when there are any and otherwise in the
    // filter's settings. With neither the answer is 0: an unchecked box or the first popup choice.
    auto choiceOf = [this](uint32_t index) -> int32_t {
        const uint32_t id = kFirstChoiceId + index;
        if (mKeys != nullptr)
            return mKeys->GetActionParam(int32_t(id));
        IdRegistry* registry = ChoiceRegistry(mOwner);
        return registry != nullptr ? registry->Find(id) : 0;
    };
    const uint32_t count = uint32_t(mInData.num_params);
    for (uint32_t i = 0; i < count; ++i) {
        PF_ParamDef* def = ParamAt(i);
        // ParamAt gives null here only past the end of the list, so no later index could succeed
        // either.
        if (def == nullptr)
            break;
        const int32_t code = ParamCode(i);
        switch (def->param_type) {
        case PF_Param_SLIDER:
        case PF_Param_FIX_SLIDER:
        case PF_Param_ANGLE:
            SetNumberValue(i, valueOf(code).GetFloatValue(), 0);
            break;
        case PF_Param_POINT:
            SetNumberValue(i, valueOf(code).GetFloatValue(), 1);
            // Y is keyed 1000 above X, as MakeParamIds numbered it.
            SetNumberValue(i, valueOf(code + 1000).GetFloatValue(), 2);
            break;
        case PF_Param_COLOR:
            SetColorValue(i, valueOf(code).GetValue());
            break;
        case PF_Param_CHECKBOX:
        case PF_Param_POPUP:
            SetChoiceValue(i, choiceOf(i));
            break;
        // Layers, entry 0 among them, have no animated value; FillInputWorld fills entry 0.
        default:
            break;
        }
    }
}

int32_t AEPluginHandler::CheckoutParam(int32_t index, int32_t, int32_t, uint32_t, PF_ParamDef* out)
{
    if (mParams == nullptr)
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    // Past the parameters is refused like a missing array.
    PF_ParamDef* def = index >= 0 ? ParamAt(uint32_t(index)) : nullptr;
    if (def == nullptr || out == nullptr)
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    // Copied byte for byte, so a pointer inside, such as a popup's choices, still leads to what
    // the handler's entry refers to. The copy owns nothing, and CheckinParam has nothing to free.
    std::memcpy(out, def, sizeof *out);
    return PF_Err_NONE;
}
