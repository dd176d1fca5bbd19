// The timeline window's commands, menus and keys.
#include "editor/timeline/CTimelineWindow.h"

bool CTimelineWindow::ObeyCommand(CommandT command, void* parameter)
{
    return CNoDeactivateWindow::ObeyCommand(command, parameter);
}

void CTimelineWindow::FindCommandStatus(CommandT command, Boolean& enabled, Boolean& usesMark, uint16_t& mark,
                                        unsigned char* name)
{
    CNoDeactivateWindow::FindCommandStatus(command, enabled, usesMark, mark, name);
}

bool CTimelineWindow::HandleKeyPress(const EventRecord& event)
{
    return CNoDeactivateWindow::HandleKeyPress(event);
}

bool CTimelineWindow::FindInsertPoint(OSType, bool)
{
    return false;
}

bool CTimelineWindow::FindPastableKind(XDataHandler&, bool)
{
    return false;
}

void CTimelineWindow::PasteFromHandler(XDataHandler&) {}

bool CTimelineWindow::NewTrack(OSType, int32_t)
{
    return false;
}

CTimelineWindow::RowKindCode CTimelineWindow::ClassifySelectedRow(int32_t& cellKind)
{
    cellKind = 0;
    return rowKind_None;
}

CKeyFrameTrackView* CTimelineWindow::GetSelectedKeyFrameTrackView()
{
    return nullptr;
}

void CTimelineWindow::NudgeSelectedKeyFrames(int32_t) {}
void CTimelineWindow::JumpToAdjacentKeyFrame(bool) {}
void CTimelineWindow::SelectSiblingRow(bool) {}
void CTimelineWindow::MakeTarget() {}
void CTimelineWindow::DoCut() {}
void CTimelineWindow::DoCopy() {}
void CTimelineWindow::DoPaste() {}
void CTimelineWindow::DoClear() {}
void CTimelineWindow::DoSelectAll() {}
void CTimelineWindow::DoDuplicate() {}
void CTimelineWindow::DoReset() {}
void CTimelineWindow::DoNewKeyFrame() {}
void CTimelineWindow::DoNewShape(int32_t) {}
void CTimelineWindow::DoNewFilter(int32_t) {}
void CTimelineWindow::DoNewContainer() {}
void CTimelineWindow::DoPreviewTrack() {}
void CTimelineWindow::DoRenameTrack() {}
