/*
 * Takes an AVX plug-in through its life: load, describe, instance, parameter values, frames,
 * teardown. Calls on the model and the instance go straight to the plug-in, while values, images,
 * the abort and the log go through entries looked up by name in the loaded library on each call.
 * Describe has to come before ProcessClips, which relies on the input count, and MakeInstance
 * before the setters and Process. Without a library handle the setters and Process answer false,
 * the log reads empty and LiveObjects gives -1.
 */
#include "testhosts/avx/StandInAvxHost.h"

StandInAvxHost::StandInAvxHost(const std::string& libraryPath, const std::string& pluginPath)
{
    // The library first: the plug-in finds it among the loaded modules. "none" leaves the plug-in
    // to find one itself.
    if (libraryPath != "none") {
        mLibrary = LoadLibraryA(libraryPath.c_str());
        // Each failed step leaves the later handles null, so a null Model() tells the caller that
        // loading failed somewhere.
        if (mLibrary == nullptr)
            return;
    }
    mPlugin = LoadLibraryA(pluginPath.c_str());
    if (mPlugin == nullptr)
        return;
    auto newModel = reinterpret_cast<avxNewModelProc>(
        reinterpret_cast<void*>(GetProcAddress(mPlugin, AVX_EXPORT_NEW_MODEL)));
    if (newModel != nullptr)
        mModel = newModel();
}

StandInAvxHost::~StandInAvxHost()
{
    // Teardown runs against the order of loading: the instance goes back to the model that made
    // it, and the model is deleted while the plug-in is still loaded. The library goes last
    // because the plug-in may call it until then.
    if (mModel != nullptr) {
        if (mInstance != nullptr)
            mModel->DeleteInstance(mInstance);
        delete mModel;
    }
    if (mPlugin != nullptr)
        FreeLibrary(mPlugin);
    if (mLibrary != nullptr)
        FreeLibrary(mLibrary);
}

bool StandInAvxHost::Describe()
{
    if (mModel == nullptr || !mModel->Describe())
        return false;
    // The inputs are counted from what DescribeIO declares.
    const std::string before = Log();
    const bool described = mModel->DescribeIO();
    const std::string after = Log();
    // Only the text added by DescribeIO counts, so a second Describe doesn't add up the inputs of
    // the first. Should the log have become shorter meanwhile, all of it is new.
    const std::string declared = after.size() >= before.size() ? after.substr(before.size()) : after;
    mInputCount = 0;
    // A match counts only at the start of a line; a plug-in name that contains the same words is
    // passed over. Lines for inputs 0 and 1 give 2.
    for (size_t at = declared.find("AddInput "); at != std::string::npos; at = declared.find("AddInput ", at + 1))
        if (at == 0 || declared[at - 1] == '\n')
            ++mInputCount;
    return described;
}

bool StandInAvxHost::MakeInstance()
{
    if (mModel == nullptr)
        return false;
    // The old instance is deleted first, so one host holds at most one. An instance that fails a
    // step below stays in mInstance until the next call or the destructor deletes it.
    if (mInstance != nullptr)
        mModel->DeleteInstance(mInstance);
    mInstance = mModel->NewInstance();
    return mInstance != nullptr && mInstance->DefineParameters() && mInstance->IsReady();
}

bool StandInAvxHost::SetNumber(const char* id, double value)
{
    auto set = Entry<AvxHostSetNumberProc>(AVXHOST_EXPORT_SET_NUMBER);
    return set != nullptr && set(mInstance, id, value) != 0;
}

bool StandInAvxHost::SetList(const char* id, int32_t value)
{
    auto set = Entry<AvxHostSetListProc>(AVXHOST_EXPORT_SET_LIST);
    return set != nullptr && set(mInstance, id, value) != 0;
}

bool StandInAvxHost::SetBoolean(const char* id, bool value)
{
    auto set = Entry<AvxHostSetBooleanProc>(AVXHOST_EXPORT_SET_BOOLEAN);
    return set != nullptr && set(mInstance, id, value ? 1 : 0) != 0;
}

bool StandInAvxHost::SetColour(const char* id, double red, double green, double blue)
{
    auto set = Entry<AvxHostSetColourProc>(AVXHOST_EXPORT_SET_COLOUR);
    return set != nullptr && set(mInstance, id, red, green, blue) != 0;
}

void StandInAvxHost::AbortAfter(int32_t question)
{
    if (auto abort = Entry<AvxHostAbortAfterProc>(AVXHOST_EXPORT_ABORT_AFTER))
        abort(mInstance, question);
}

int32_t StandInAvxHost::AbortQuestions() const
{
    auto questions = Entry<AvxHostAbortQuestionsProc>(AVXHOST_EXPORT_ABORT_QUESTIONS);
    return questions != nullptr ? questions(mInstance) : 0;
}

bool StandInAvxHost::Process(const avxRect& rect, const std::vector<AvxPicture*>& inputs, AvxPicture& output)
{
    auto newImage = Entry<AvxHostNewImageProc>(AVXHOST_EXPORT_NEW_IMAGE);
    auto deleteImage = Entry<AvxHostDeleteImageProc>(AVXHOST_EXPORT_DELETE_IMAGE);
    auto setImages = Entry<AvxHostSetImagesProc>(AVXHOST_EXPORT_SET_IMAGES);
    if (mInstance == nullptr || newImage == nullptr || deleteImage == nullptr || setImages == nullptr)
        return false;
    std::vector<void*> images;
    // The images are views over the pictures' own pixels with packed rows: a width of 100 gives
    // 400 bytes a row. What the plug-in writes to the output lands directly in the picture.
    for (AvxPicture* p : inputs)
        images.push_back(newImage(p->width, p->height, p->pixels.data(), p->width * 4, 4));
    void* out = newImage(output.width, output.height, output.pixels.data(), output.width * 4, 4);
    setImages(mInstance, images.data(), int32_t(images.size()), out);
    const bool result = mInstance->ProcessFrame(&rect);
    // The instance has to let go of the images before they are deleted, or it would keep pointers
    // to freed ones.
    setImages(mInstance, nullptr, 0, nullptr);
    for (void* image : images)
        deleteImage(image);
    deleteImage(out);
    return result;
}

bool StandInAvxHost::ProcessClips(const avxRect& rect, AvxPicture& foreground, AvxPicture& background,
                                  AvxPicture& output)
{
    if (mInputCount <= 1)
        return Process(rect, {&foreground}, output);
    // Every input starts as the background and the last is then replaced: with three declared
    // inputs the order is background, background, foreground.
    std::vector<AvxPicture*> inputs(size_t(mInputCount), &background);
    inputs.back() = &foreground;
    return Process(rect, inputs, output);
}

std::string StandInAvxHost::Log() const
{
    auto read = Entry<AvxHostReadLogProc>(AVXHOST_EXPORT_READ_LOG);
    if (read == nullptr)
        return std::string();
    // The first call only asks for the length. The extra byte takes the terminating zero and is
    // cut off again below: a log of 5 characters is read into 6 bytes.
    std::string log(size_t(read(nullptr, 0)) + 1, '\0');
    read(&log[0], int32_t(log.size()));
    log.resize(log.size() - 1);
    return log;
}

void StandInAvxHost::ClearLog()
{
    if (auto clear = Entry<AvxHostClearLogProc>(AVXHOST_EXPORT_CLEAR_LOG))
        clear();
}

int32_t StandInAvxHost::LiveObjects() const
{
    auto live = Entry<AvxHostLiveObjectsProc>(AVXHOST_EXPORT_LIVE_OBJECTS);
    return live != nullptr ? live() : -1;
}
