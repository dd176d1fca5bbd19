// Bad input from both sides, bounded in time (ZFX_FUZZ_SECONDS runs longer): stored handler
// records, and what a hosted plug-in hands back (parameter definitions, worlds). No crash, a clean
// refusal or a defined result.
#include "aehost/AEImageCallbacks.h"
#include "base/StreamInPointer.h"
#include "tests/aehost/AEHostTestSupport.h"
#include "tests/support/WrittenBytes.h"

#include <chrono>
#include <cstdlib>
#include <random>

namespace {

double FuzzSeconds()
{
    const char* text = std::getenv("ZFX_FUZZ_SECONDS");
    const double seconds = text != nullptr ? std::atof(text) : 0.0;
    return seconds > 0 ? seconds : 1.5;
}

template <typename Body>
int RunFor(double seconds, Body body)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int rounds = 0;
    while (std::chrono::steady_clock::now() < end) {
        body();
        ++rounds;
    }
    return rounds;
}

}  // namespace

using HostedInputFuzzTest = AEHostFixture;

TEST_F(HostedInputFuzzTest, MutatedHandlerRecordsReadWithoutHarm)
{
    ASSERT_TRUE(Register(kId));
    AEPluginHandler* source = NewBoundHandler();
    FakeOf(*source).Add(MakeDef(PF_Param_SLIDER, "A"));
    source->GetParamCount();
    const std::vector<uint8_t> valid = WrittenBytes([source](Stream& out) { source->Write(out); });
    std::mt19937 random(1234);
    const int rounds = RunFor(FuzzSeconds(), [&] {
        std::vector<uint8_t> bytes = valid;
        const int edits = 1 + int(random() % 6);
        for (int i = 0; i < edits; ++i) {
            switch (random() % 4) {
            case 0:
                bytes[random() % bytes.size()] = uint8_t(random());
                break;
            case 1:  // a length or count word made large or negative
                if (bytes.size() > 8) {
                    const size_t at = random() % (bytes.size() - 4);
                    bytes[at] = uint8_t(random() % 2 ? 0x7F : 0xFF);
                }
                break;
            case 2:
                bytes.resize(random() % (bytes.size() + 1));
                break;
            default:
                bytes.insert(bytes.end(), random() % 40, uint8_t(random()));
                break;
            }
            if (bytes.empty())
                bytes.push_back(0);
        }
        AEPluginHandler handler(&host, nullptr, kId);
        StreamInPointer<BigEndian> in(bytes.data(), int32_t(bytes.size()));
        in.SetVersion(76);
        try {
            handler.Read(in);
        } catch (const LException&) {
            // A refusal by exception is a clean one.
        }
        EXPECT_GE(in.GetBytesLeft(), 0);
    });
    EXPECT_GT(rounds, 0);
}

TEST_F(HostedInputFuzzTest, RandomDefinitionsAndWorldsFromThePluginAreServedOrRefused)
{
    ASSERT_TRUE(Register(kId));
    AEPluginHandler* handler = NewBoundHandler();
    static const char* const kChoices[] = {"", "a", "a|b|c", "||", "only"};
    std::mt19937 random(99);
    for (int i = 0; i < 12; ++i) {
        PF_ParamDef def;
        uint8_t* raw = reinterpret_cast<uint8_t*>(&def);
        for (size_t b = 0; b < sizeof def; ++b)
            raw[b] = uint8_t(random());
        def.param_type = int32_t(random() % 10) - 1;
        if (def.param_type == PF_Param_POPUP)
            def.u.pd.choices = kChoices[random() % 5];
        FakeOf(*handler).Add(def);
    }
    const uint32_t count = handler->GetParamCount();
    EXPECT_EQ(count, 13u);
    for (uint32_t i = 0; i < count; ++i) {
        PF_ParamDef def;
        handler->GetParamEntry(i, def);
        Str255 name;
        handler->GetParamName(uint32_t(def.uu.id), name);
        EXPECT_LE(name[0], 34);
        if (def.param_type == PF_Param_POPUP)
            DeleteNativeMenu(handler->BuildPopupMenu(uint32_t(def.uu.id)));
    }
    SetFrame(4, 3, std::vector<uint32_t>(12, Px(5, 6, 7)));
    handler->Apply(&Frame(), List().GetKeyFrameListOf(1));

    // Worlds with random fields over a buffer big enough for any world the callbacks accept.
    std::vector<uint8_t> buffer(200 * 41, 0x33);
    auto randomWorld = [&](PF_EffectWorld& w) {
        std::memset(&w, 0, sizeof w);
        w.data = reinterpret_cast<PF_Pixel*>(random() % 8 ? buffer.data() : nullptr);
        w.width = int32_t(random() % 46) - 5;
        w.height = int32_t(random() % 46) - 5;
        w.rowbytes = int32_t(random() % 251) - 50;
    };
    RunFor(FuzzSeconds(), [&] {
        PF_EffectWorld a, b, c;
        randomWorld(a);
        randomWorld(b);
        randomWorld(c);
        const PF_Rect rect{int16_t(int(random() % 80) - 20), int16_t(int(random() % 80) - 20),
                           int16_t(int(random() % 80) - 20), int16_t(int(random() % 80) - 20)};
        PF_SampPB pb;
        std::memset(&pb, 0, sizeof pb);
        pb.src = &a;
        pb.x_radius = int32_t(random());
        pb.area = int32_t(random() % 4) == 0 ? int32_t(random()) : 0;
        PF_Pixel out;
        switch (random() % 6) {
        case 0:
            AEBlend(handler, &a, &b, int32_t(random()), &c);
            break;
        case 1:
            AEFill(handler, nullptr, &rect, &a);
            break;
        case 2:
            AEIterate(nullptr, 0, 0, &a, &rect, nullptr, [](void*, int32_t, int32_t, PF_Pixel*, PF_Pixel* o) -> PF_Err {
                o->alpha = 1;
                return 0;
            }, &b);
            break;
        case 3:
            AESubpixelSample(handler, int32_t(random()), int32_t(random()), &pb, &out);
            break;
        case 4:
            AEAreaSample(handler, int32_t(random() % (60 << 16)) - (10 << 16), int32_t(random() % (60 << 16)) - (10 << 16),
                         &pb, &out);
            break;
        default: {
            PF_Rect other = rect;
            AECopy(handler, &a, &b, random() % 2 ? &other : nullptr, nullptr);
            break;
        }
        }
    });
}
