// Help attachments: a pane's help text from a string list, chosen by the pane's state, for a
// balloon when the mouse rests on the pane. The application sends msg_ShowHelp on idle to the
// attachments of the deepest pane under the mouse. Where the platform has no balloon help (as
// here), nothing is shown and the texts only stay in the resources.
//   CHelpAttach ('Help'): after the attachment's data, string-list ID (2), item (2).
//   CHelpPaneAttach ('PHlp'): then the item for a disabled pane (2).
//   CHelpControlAttach ('CHlp'): the item for a control that is on, then off (2), then disabled (2).
#pragma once
#include "framework/LAttachable.h"

class LPane;

enum : MessageT { msg_ShowHelp = 0x4000 };

// What a help balloon shows: kind (always 3: a string-list item), list and item.
struct SHelpRecord {
    int16_t kind;
    int16_t listId;
    int16_t item;
};

class CHelpAttach : public LAttachment {
public:
    enum : uint32_t { class_ID = 'Help' };
    enum : int16_t { kStringListItem = 3 };
    explicit CHelpAttach(LStream* stream);
    CHelpAttach(int16_t listId, int16_t item);

    virtual void FillHelpRecord(SHelpRecord& record, LPane* pane);
    // Fills the record again: true when it names the item shown last.
    virtual bool HelpUnchanged(LPane* pane);
    bool BalloonHelpExists() const { return mHelpExists; }
    LPane* GetLastPane() const { return mLastPane; }

protected:
    void ExecuteSelf(MessageT message, void* parameter) override;

    bool mHelpExists = false;
    int16_t mListId = 0;
    int16_t mItem = 0;
    int16_t mShownItem = 0;

private:
    void AskForBalloonHelp();

    LPane* mLastPane = nullptr;
};

class CHelpPaneAttach : public CHelpAttach {
public:
    enum : uint32_t { class_ID = 'PHlp' };
    explicit CHelpPaneAttach(LStream* stream);
    void FillHelpRecord(SHelpRecord& record, LPane* pane) override;

private:
    int16_t mDisabledItem = 0;
};

class CHelpControlAttach : public CHelpAttach {
public:
    enum : uint32_t { class_ID = 'CHlp' };
    explicit CHelpControlAttach(LStream* stream);
    void FillHelpRecord(SHelpRecord& record, LPane* pane) override;

private:
    int16_t mOffItem = 0;
    int16_t mDisabledItem = 0;
};
