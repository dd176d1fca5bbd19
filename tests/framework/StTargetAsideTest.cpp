// Setting the target aside for a modal alert: no commander hears of it, and at the end the target
// goes back, through a switch, or directly to one that a switch under way is taking it from.
#include "FrameworkFixture.h"
#include "framework/LCommander.h"
#include "framework/StTargetAside.h"
#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gTold;

// Notes each target notification; may run something while it is told it stops being the target,
// as a field commits then.
class TellingCommander : public LCommander {
public:
    TellingCommander(const char* name, LCommander* super) : LCommander(super), mName(name) {}
    std::function<void()> onLeaving;

protected:
    void BeTarget() override { gTold.push_back(mName + " be"); }
    void DontBeTarget() override
    {
        gTold.push_back(mName + " dont");
        if (onLeaving)
            onLeaving();
    }

private:
    std::string mName;
};

class TargetAsideTest : public ::testing::Test {
protected:
    void SetUp() override { gTold.clear(); }
    void TearDown() override { LCommander::SwitchTarget(nullptr); }

    TellingCommander top{"top", nullptr};
    TellingCommander field{"field", &top};
    TellingCommander other{"other", &top};
};

TEST_F(TargetAsideTest, NobodyIsToldWhileTheAlertIsUpAndTheTargetComesBackWithItsFocus)
{
    LCommander::SwitchTarget(&field);
    gTold.clear();
    {
        StTargetAside aside;
        EXPECT_EQ(aside.GetSetAside(), &field);
        EXPECT_EQ(LCommander::GetTarget(), nullptr);
        // The chain stays on duty: nothing was switched off.
        EXPECT_TRUE(field.IsOnDuty());
        EXPECT_TRUE(gTold.empty());
    }
    EXPECT_EQ(LCommander::GetTarget(), &field);
    EXPECT_EQ(gTold, std::vector<std::string>({"field be"}));

    // The window's deactivation moved the target up while the alert was up: it comes back.
    gTold.clear();
    {
        StTargetAside aside;
        LCommander::SwitchTarget(&top);
    }
    EXPECT_EQ(LCommander::GetTarget(), &field);
    EXPECT_EQ(gTold, std::vector<std::string>({"top be", "top dont", "field be"}));
}

TEST_F(TargetAsideTest, AFieldLosingTheTargetIsToldOnceAndTheSwitchGoesOn)
{
    LCommander::SwitchTarget(&field);
    int alerts = 0;
    // The field commits as it loses the target, and the commit raises the alert.
    field.onLeaving = [this, &alerts]() {
        StTargetAside aside;
        ++alerts;
        EXPECT_EQ(LCommander::GetLeavingTarget(), &field);
    };
    gTold.clear();
    EXPECT_TRUE(LCommander::SwitchTarget(&other));
    EXPECT_EQ(alerts, 1);
    EXPECT_EQ(LCommander::GetTarget(), &other);
    EXPECT_FALSE(field.IsOnDuty());
    EXPECT_EQ(gTold, std::vector<std::string>({"field dont", "other be"}));
    EXPECT_EQ(LCommander::GetLeavingTarget(), nullptr);
}

}  // namespace
