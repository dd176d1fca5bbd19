/*
 * Shows a row of page tabs and keeps the chosen page. Titles are held in mTitles, and RecalcLayout
 * turns them into right edges in mRights, which drawing and hit testing both use; so each change
 * to the titles must be followed by RecalcLayout. A click goes through PageAt to SetValue, which
 * holds the page to the range, redraws and broadcasts. Adding or removing pages can also change
 * the value, but without a broadcast.
 */
#include "framework/LPageController.h"
#include "framework/LStream.h"
#include "framework/UTextTraits.h"
#include "port/MemoryHandles.h"
#include "port/QuickDraw.h"
#include "port/Resources.h"
#include "port/StringHelpers.h"

namespace {
enum : int16_t { kTabPadding = 10, kMinTabWidth = 24 };

RGBColor ReadColor(LStream* stream)
{
    // Separate statements keep the stream order red, green, blue.
    RGBColor colour;
    colour.red = uint16_t(stream->ReadInt16());
    colour.green = uint16_t(stream->ReadInt16());
    colour.blue = uint16_t(stream->ReadInt16());
    return colour;
}
}  // namespace

LPageController::LPageController(LStream* stream) : LView(stream)
{
    mTextTraitsID = stream->ReadInt16();
    mValueMessage = stream->ReadUInt32();
    const int16_t titles = stream->ReadInt16();
    const int16_t selected = stream->ReadInt16();
    mBackColor = ReadColor(stream);
    mFaceColor = ReadColor(stream);
    mSelectedColor = ReadColor(stream);
    stream->ReadUInt8();
    if (titles != 0)
        AddPageTitles(titles);
    // Checked after the titles are added, since the range depends on their count. A selection
    // outside the pages becomes page 1, or 0 when there are none.
    mValue = selected >= 1 && selected <= CountPages() ? selected : (CountPages() > 0 ? 1 : 0);
}

StringPtr LPageController::GetPageTitle(int16_t page, Str255 title) const
{
    title[0] = 0;
    if (page >= 1 && page <= CountPages())
        StringToPString(mTitles[size_t(page - 1)], title);
    return title;
}

void LPageController::AddPageTitles(int16_t stringListId)
{
    // The list's count is its first word, little-endian as stored; a missing list adds nothing.
    Handle list = GetDetachedResource('STR#', stringListId);
    if (list == nullptr)
        return;
    const int32_t size = GetMemHandleSize(list);
    const auto* bytes = static_cast<const uint8_t*>(list->data);
    const int16_t count = size >= 2 ? int16_t(bytes[0] | bytes[1] << 8) : int16_t(0);
    // The handle was needed only for the count, which is copied out by now; GetIndexedString
    // fetches the titles by ID.
    DisposeMemHandle(list);
    for (int16_t i = 1; i <= count; ++i) {
        Str255 title;
        GetIndexedString(stringListId, i, title, 255);
        std::string text;
        PStringToString(title, text);
        mTitles.push_back(text);
    }
    if (mValue == 0 && CountPages() > 0)
        mValue = 1;
    RecalcLayout();
}

void LPageController::AddPage(ConstStr255Param title)
{
    std::string text;
    PStringToString(title, text);
    mTitles.push_back(text);
    if (mValue == 0)
        mValue = 1;
    RecalcLayout();
}

void LPageController::RemovePageAt(int16_t page)
{
    if (page < 1 || page > CountPages())
        return;
    mTitles.erase(mTitles.begin() + (page - 1));
    // A value past the new end moves to the last page: 3 of 3 becomes 2, and removing the only
    // page gives 0.
    if (mValue > CountPages())
        mValue = CountPages();
    RecalcLayout();
}

void LPageController::RemoveAllPages()
{
    mTitles.clear();
    mValue = 0;
    RecalcLayout();
}

void LPageController::RecalcLayout()
{
    mRights.clear();
    int16_t right = 0;
    if (!mTitles.empty()) {
        // Widths need the traits' font in the window's port; out of a window a character counts
        // as an average 6 pixels.
        const bool focused = FocusDraw();
        if (focused)
            UTextTraits::SetPortTextTraits(mTextTraitsID);
        for (const std::string& title : mTitles) {
            Str255 text;
            StringToPString(title, text);
            // Padding goes on both sides of the title. Out of a window, titles of one and five
            // characters are 26 and 50 wide, so the right edges are 26 and 76; an empty title's 20
            // is raised to 24.
            int32_t width = (focused ? StringWidth(text) : 6 * int32_t(title.size())) + 2 * kTabPadding;
            if (width < kMinTabWidth)
                width = kMinTabWidth;
            right = int16_t(right + width);
            mRights.push_back(right);
        }
    }
    Refresh();
}

void LPageController::SetValue(int32_t value)
{
    if (value < (CountPages() > 0 ? 1 : 0))
        value = CountPages() > 0 ? 1 : 0;
    if (value > CountPages())
        value = CountPages();
    // Compared after the value is held to the pages, so asking for page 9 of 3 while page 3 is
    // chosen broadcasts nothing.
    if (value == mValue)
        return;
    mValue = value;
    Refresh();
    BroadcastMessage(mValueMessage, &mValue);
}

void LPageController::CalcPageRect(int16_t page, Rect& rect) const
{
    rect = Rect{0, 0, 0, 0};
    if (page < 1 || page > int16_t(mRights.size()))
        return;
    Rect frame;
    CalcLocalFrameRect(frame);
    // A tab starts where the one before it ends: with right edges 26 and 76, page 2 runs from 26
    // to 76.
    const int16_t left = page == 1 ? int16_t(0) : mRights[size_t(page - 2)];
    rect = Rect{frame.top, int16_t(frame.left + left), frame.bottom, int16_t(frame.left + mRights[size_t(page - 1)])};
}

int16_t LPageController::PageAt(Point local) const
{
    for (int16_t page = 1; page <= int16_t(mRights.size()); ++page) {
        Rect rect;
        CalcPageRect(page, rect);
        if (PtInRectangle(local, &rect))
            return page;
    }
    return 0;
}

void LPageController::ClickSelf(const SMouseDownEvent& event)
{
    const int16_t page = PageAt(event.whereLocal);
    // A click beyond the last tab leaves the value alone.
    if (page != 0)
        SetValue(page);
}

void LPageController::DrawSelf()
{
    Rect frame;
    CalcLocalFrameRect(frame);
    SetForeColorRGB(&mBackColor);
    PaintRectangle(&frame);
    FontInfo font;
    for (int16_t page = 1; page <= int16_t(mRights.size()); ++page) {
        Rect tab;
        CalcPageRect(page, tab);
        // The other tabs start 3 pixels lower, so the selected one stands taller. PageAt still
        // uses the full height, so a click in that strip counts.
        if (page != mValue)
            tab.top = int16_t(tab.top + 3);
        SetForeColorRGB(page == mValue ? &mSelectedColor : &mFaceColor);
        PaintRectangle(&tab);
        const RGBColor black = {0, 0, 0};
        SetForeColorRGB(&black);
        FrameRectangle(&tab);
        UTextTraits::SetPortTextTraits(mTextTraitsID);
        GetFontInfo(&font);
        Str255 title;
        GetPageTitle(page, title);
        // The baseline centres the text's height in the tab: top 0, bottom 20, ascent 9 and
        // descent 3 give 13, so the text spans 4 to 16.
        PenMoveTo(int16_t(tab.left + kTabPadding), int16_t((tab.top + tab.bottom + font.ascent - font.descent) / 2));
        DrawPascalString(title);
    }
}
