// Commanders form a chain from the target (the commander that gets keys and commands first) up
// through its super commanders. The commanders on that chain are on duty.
#pragma once
#include "framework/LAttachable.h"
#include "port/EventRecord.h"

typedef int32_t CommandT;
enum : CommandT {
    cmd_Nothing = 0,
    cmd_About = 1,
    cmd_Close = 4,
    cmd_Quit = 10,
};

enum : uint8_t { triState_Off = 0, triState_Latent = 1, triState_On = 2 };

// What the command-status attachments (message 815) receive.
struct SCommandStatus {
    CommandT command;
    Boolean* enabled;
    Boolean* usesMark;
    uint16_t* mark;
    unsigned char* name;  // Str255
};

class LCommander : public virtual LAttachable {
public:
    LCommander();
    explicit LCommander(LCommander* superCommander);
    ~LCommander() override;

    LCommander* GetSuperCommander() const { return mSuperCommander; }
    virtual void SetSuperCommander(LCommander* superCommander);
    int32_t CountSubCommanders() const { return mSubCommanders.GetCount(); }
    bool IsOnDuty() const { return mOnDuty == triState_On; }
    bool IsTarget() const { return sTarget == this; }

    // Keys: attachments with message 814, then HandleKeyPress, which by default passes the key
    // up to the super commander. Answers whether the key was handled.
    bool ProcessKeyPress(const EventRecord& event);
    virtual bool HandleKeyPress(const EventRecord& event);
    // Commands: by default passed up the chain; the top answers false.
    bool ProcessCommand(CommandT command, void* parameter);
    virtual bool ObeyCommand(CommandT command, void* parameter);
    void ProcessCommandStatus(CommandT command, Boolean& enabled, Boolean& usesMark, uint16_t& mark,
                              unsigned char* name);
    virtual void FindCommandStatus(CommandT command, Boolean& enabled, Boolean& usesMark, uint16_t& mark,
                                   unsigned char* name);
    // Whether the program may quit: every sub commander is asked first.
    virtual bool AttemptQuit(int32_t saveOption);
    virtual bool AllowSubRemoval(LCommander* sub) { return true; }

    virtual bool AllowBeTarget(LCommander* newTarget) { return true; }
    virtual bool AllowDontBeTarget(LCommander* newTarget) { return true; }

    static LCommander* GetTarget() { return sTarget; }
    // Moves the target; false when the current or the new target refuses.
    static bool SwitchTarget(LCommander* newTarget);
    static void SetUpdateCommandStatus(bool update) { sUpdateCommandStatus = update; }
    static bool GetUpdateCommandStatus() { return sUpdateCommandStatus; }
    static LCommander* GetDefaultCommander() { return sDefaultCommander; }
    static void SetDefaultCommander(LCommander* commander) { sDefaultCommander = commander; }

protected:
    virtual void BeTarget() {}
    virtual void DontBeTarget() {}
    virtual void PutOnDuty(LCommander* newTarget) {}
    virtual void TakeOffDuty() {}

    LCommander* mSuperCommander = nullptr;
    TArray<LCommander*> mSubCommanders;
    uint8_t mOnDuty = triState_Off;

private:
    bool IsInChainOf(const LCommander* target) const;

    static LCommander* sTarget;
    static LCommander* sDefaultCommander;
    static bool sUpdateCommandStatus;
};
