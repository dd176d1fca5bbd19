// The user's preferences of the engine and its editor, embedded in every Host; kept in the
// engine's ini file as the hex text of the stream form below (see IniPreferenceStore).
#pragma once
#include "port/MacTypes.h"
#include <cstdint>
#include <vector>

class Stream;

// Receives the record's change message ('Prfs', with a pointer to the int32 change item).
class UserPrefsListener {
public:
    virtual ~UserPrefsListener() = default;
    virtual void ListenToMessage(int32_t message, void* param) = 0;
};

class UserPrefs {
public:
    static constexpr int16_t CurrentVersion = 12;
    static constexpr int32_t ChangedMessage = 'Prfs';
    // The frame size and rate the preferences window accepts and a render trusts: the width a
    // pixel row can address, the height an int16 holds, the rates video runs at.
    static constexpr int16_t kMinFrameSize = 1;
    static constexpr int16_t kMaxFrameWidth = 0x7FFF / 4;
    static constexpr int16_t kMaxFrameHeight = 0x7FFF;
    static constexpr float kMinFrameRate = 1.0f;
    static constexpr float kMaxFrameRate = 120.0f;
    static bool IsFrameWidthInRange(int32_t width) { return width >= kMinFrameSize && width <= kMaxFrameWidth; }
    static bool IsFrameHeightInRange(int32_t height) { return height >= kMinFrameSize && height <= kMaxFrameHeight; }
    // False for NaN too.
    static bool IsFrameRateInRange(float rate) { return rate >= kMinFrameRate && rate <= kMaxFrameRate; }

    // Every stored field at its default.
    UserPrefs();
    // Copies the fields only; listeners stay with their record.
    UserPrefs(const UserPrefs& other);
    UserPrefs& operator=(const UserPrefs& other);
    virtual ~UserPrefs();

    // Sets the changed flag; setting it tells every listener which item changed.
    void MarkChanged(bool isChanged, int32_t item);
    void AddListener(UserPrefsListener* listener);  // once per listener
    void RemoveListener(UserPrefsListener* listener);
    // Puts the default in place of a frame width, height or rate outside its range, without
    // marking anything; answers the change items of the fields it replaced (none: an empty list).
    std::vector<int32_t> ReplaceFrameSpecsOutOfRange();

    // Version 12, 85 bytes; every write leaves its result in the stream's error word.
    static void WriteToStream(Stream& stream, UserPrefs& prefs);
    // Versions 1 to 12; fields an older version lacks keep their values. Another version sets the
    // stream's error to -36 and changes nothing. Does not touch `changed`.
    static void ReadFromStream(Stream& stream, UserPrefs& prefs);

    uint8_t changed = 1;
    // The stored fields; their defaults, ranges and stream versions are one table (UserPrefs.cpp).
    int16_t frameWidth;
    int16_t frameHeight;
    float frameRate;
    uint8_t multiProcessor;
    uint8_t option7;
    uint8_t draftRender;
    uint8_t useHostSettings;
    uint8_t colorSafeOutput;
    int16_t option11;
    int16_t defaultInterpolation;
    int16_t toggleInterpolation;
    int16_t viewTime;
    uint8_t option14;
    uint8_t option15;
    uint8_t option16;
    uint8_t option17;
    int16_t previewQuality;     // 0 wireframe, 1 draft, 2 high
    int16_t previewResolution;  // divisor: 1 full, 2 half, 4 quarter
    int16_t previewImage;
    int16_t option21;
    int16_t option22;
    uint8_t updateMonitor;
    uint8_t option24;
    uint8_t snapToKeyFrames;
    uint8_t conformTo4x3;
    int16_t fastQuality;
    int16_t fastResolution;
    int16_t bestQuality;
    int16_t bestResolution;
    int16_t gridColumns;
    int16_t gridRows;
    uint8_t rememberWindows;
    uint8_t option34;
    uint8_t playbackMode;  // 0 stop, 1 back and forth, 2 loop
    uint8_t forceUpdateWithOptionKey;
    uint8_t showMaskTracks;
    uint8_t showTransformTracks;
    uint8_t option40;
    uint8_t previewAt4x3;  // read as 1 when non-zero; written as 1 only when exactly 1
    Rect windowRects[3] = {};

private:
    std::vector<UserPrefsListener*> mListeners;
};
