// A renderer plug-in as the host drives it, and the parameter dialog it shows in the host's render
// dialog.
#pragma once
#include "sdk/max/RenderTypes.h"

class RendParamDlg {
public:
    virtual ~RendParamDlg() {}
    virtual void AcceptParams() = 0;
    virtual void RejectParams() {}
    virtual void DeleteThis() = 0;
};

// The render dialog as a renderer's parameter dialog sees it.
class IRendParams {
public:
    virtual ~IRendParams() {}
    virtual HWND AddRollupPage(HINSTANCE instance, const char* dialogTemplate, DLGPROC proc, const char* title,
                               LPARAM param = 0, DWORD flags = 0) = 0;
    virtual void DeleteRollupPage(HWND page) = 0;
    // Lets the user drag the rollup by a page's background.
    virtual void RollupMouseMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

class Renderer : public ReferenceTarget {
public:
    SClass_ID SuperClassID() override { return RENDERER_CLASS_ID; }
    virtual int Open(INode* scene, INode* viewNode, ViewParams* viewParams, RendParams& rp, HWND hwnd,
                     DefaultLight* defaultLights = nullptr, int numDefaultLights = 0) = 0;
    virtual int Render(TimeValue t, Bitmap* target, FrameRendParams& frp, HWND hwnd,
                       RendProgressCallback* progress = nullptr, ViewParams* viewParams = nullptr) = 0;
    virtual void Close(HWND hwnd) = 0;
    virtual RendParamDlg* CreateParamDialog(IRendParams* ir, BOOL progress = FALSE) = 0;
    virtual void ResetParams() = 0;
};
