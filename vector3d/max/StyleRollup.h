// The command-panel page "Strokon3D Properties": shows and edits the vector style of the selected
// nodes, one undoable step per change, and starts the two apply commands.
#pragma once
#include "sdk/max/CustomControls.h"
#include "sdk/max/Interface.h"

#include <cstdint>

// The swatch record: face brush, the two swatch brushes, mixed flags and colours.
struct ColSetter {
    HBRUSH faceBrush;
    HBRUSH highlightBrush;
    HBRUSH outlineBrush;
    int highlightMixed;
    int outlineMixed;
    COLORREF highlightColour;
    COLORREF outlineColour;
};

// The page's module-wide state.
struct StyleRollupState {
    HWND hwndS3DRollup = nullptr;
    bool controlsLive = false;
    ColSetter* pColSetter = nullptr;
    ICustButton* pcbApplicator = nullptr;
    ICustButton* pcbApplyToList = nullptr;
    ICustEdit* pceBreakAngle = nullptr;
    ISpinnerControl* pcsBreakAngle = nullptr;
    uint32_t signature = 0;
    DWORD lastRefresh = 0;
    bool refreshing = false;
    bool pageAdded = false;
    bool advancedShown = false;
    int fullHeight = 0;
    int advancedOffset = 0;
    int compactHeight = 0;
};

StyleRollupState& RollupState();

// Adds the page to the command panel and hides its advanced block; 1 on success.
int AddS3DRollup();
// Brings the page in step with the selection, at most every 50 ms and only when the selection
// changed.
void RefreshRollupFromSelection();
// Callers alternate: the apply block moves by the advanced offset on every call.
void ShowAdvancedControls(int show);
INT_PTR CALLBACK S3DRollupDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

void SetLastRollupRefreshTime(DWORD ticks);
// The next refresh shows the selection again, whatever it was: undo and redo call it.
void ForceRollupRefresh();

// The width of the page's list (1057 outline, 1056 highlight) written to the node; 0 and nothing
// written when no item is current.
int SetStyleLineWidthFromCombo(INode* node, int outline);
// The swatch's colour written to the node; 0 and nothing written while the swatch is mixed.
int SetStyleColourFromSwatch(INode* node, int outline);

void SetSwatchColour(COLORREF colour, int outline);
void SetSwatchMixed(int outline);
// Selects the code's item; -3 selects none; a code the list does not offer selects none and
// answers 0.
int SelectComboWidth(int32_t code, int outline);
void EnableStyleControls(int on);
void EnableHighlightStyleControls(int on);
void FreeControls();

// The selection signature of several nodes (node 0 first).
uint32_t SelectionSignature(INode* const* nodes, int count);
