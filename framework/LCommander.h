// Commanders form a chain from the target (the commander that gets keys and commands first) up
// through its super commanders. The commanders on that chain are on duty.
#pragma once
#include "framework/LAttachable.h"
#include "port/EventRecord.h"
#include <exception>

class LAction;

typedef int32_t CommandT;
enum : CommandT {
    cmd_Nothing = 0,
    cmd_About = 1,
    cmd_Close = 4,
    cmd_Quit = 10,
    cmd_Undo = 11,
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
    // The command the given failure escaped from (the outermost one), cmd_Nothing when it came
    // from no command; the record is forgotten.
    static CommandT TakeFailedCommand(const std::exception_ptr& failure);
    virtual bool ObeyCommand(CommandT command, void* parameter);
    void ProcessCommandStatus(CommandT command, Boolean& enabled, Boolean& usesMark, uint16_t& mark,
                              unsigned char* name);
    virtual void FindCommandStatus(CommandT command, Boolean& enabled, Boolean& usesMark, uint16_t& mark,
                                   unsigned char* name);
    // Actions: the attachments see message 816 first (an undoer takes the action there); unless
    // one took it, the action goes up the chain. At the top it is done, finalized and deleted.
    virtual void PostAction(LAction* action);
    // Posts through the current target; with no target the action is done, finalized and deleted.
    static void PostAnAction(LAction* action);
    // Runs an action that nothing keeps: Redo, Finalize, delete (also when Redo throws).
    static void PerformAndDelete(LAction* action);

    // The target this commander gives the keyboard to when it is activated again (a window's
    // field); it must lie in this commander's chain (itself or below), else nothing is remembered.
    void SetTarget(LCommander* target);
    LCommander* GetRememberedTarget() const { return mRememberedTarget; }
    // Makes the remembered target the target again; without one, this commander.
    void RestoreTarget();

    // Whether the program may quit: every sub commander is asked first.
    virtual bool AttemptQuit(int32_t saveOption);
    virtual bool AllowSubRemoval(LCommander* sub) { return true; }

    virtual bool AllowBeTarget(LCommander* newTarget) { return true; }
    virtual bool AllowDontBeTarget(LCommander* newTarget) { return true; }

    static LCommander* GetTarget() { return sTarget; }
    // Moves the target; false when the current or the new target refuses.
    static bool SwitchTarget(LCommander* newTarget);
    // Puts a commander in the target's place without telling any (no BeTarget or DontBeTarget, no
    // change of duty) and answers the one it replaced. A modal alert raised while a field commits
    // sets the target aside this way: a real switch would make the field commit once more.
    static LCommander* SetTargetDirectly(LCommander* target);
    // The target that a switch under way is telling that it stops being the target; else null.
    static LCommander* GetLeavingTarget() { return sLeavingTarget; }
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
    // Commanders above that remember this one (or one below it) forget it.
    void ForgetInSuperCommanders();

    LCommander* mRememberedTarget = nullptr;

    static LCommander* sTarget;
    static LCommander* sLeavingTarget;
    static LCommander* sDefaultCommander;
    static bool sUpdateCommandStatus;
    static CommandT sFailedCommand;
    static std::exception_ptr sCommandFailure;
};
