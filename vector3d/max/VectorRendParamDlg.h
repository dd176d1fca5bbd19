// The renderer's page in the host's render dialog: output and file name and the four style
// switches while editable, a read-only summary with an animation while rendering. Values reach
// the renderer only when the host accepts the dialog.
#pragma once
#include "sdk/max/CustomControls.h"
#include "sdk/max/Renderer.h"

#include <commdlg.h>

class VectorRenderer;

class VectorRendParamDlg : public RendParamDlg {
public:
    // Adds the page (template 102 while rendering, else 101) to the render dialog.
    VectorRendParamDlg(VectorRenderer* renderer, IRendParams* ir, BOOL progress);
    void AcceptParams() override;
    void RejectParams() override;
    void DeleteThis() override;

    void SetUpEditable(HWND page);
    void SetUpProgress(HWND page);
    void Browse(HWND page);

    VectorRenderer* renderer;
    IRendParams* ir;
    HWND page = nullptr;
    int progressFlag;
    HFONT valueFont = nullptr;

private:
    ~VectorRendParamDlg() override {}
    // Whether page 0 of the render dialog's rollup window is open now, into the renderer.
    void KeepPanelState();
};

INT_PTR CALLBACK VectorRendParamDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// The file-name field's interface, acquired on demand and released on accept or reject.
ICustEdit* FileNameEdit(HWND page);
bool FileNameEditHeld();

// Tests replace the save-file dialog and its error query; null restores the system's.
typedef BOOL(WINAPI* SaveDialogCall)(LPOPENFILENAMEA);
typedef DWORD(WINAPI* DialogErrorCall)();
void SetSaveDialogCalls(SaveDialogCall dialog, DialogErrorCall error);
