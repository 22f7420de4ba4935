// The tokens of another document file for a file insertion: the filter
// library is loaded from its path, opens the file for reading with its
// settings file beside it (".dat") and the option text of setting
// (726, 727), and hands out its tokens until the end; closing the source
// closes the file and unloads the library.
#include <memory>

#include "DocumentFileObject.h"
#include "FilterInterface.h"
#include "FilterLibrary.h"

namespace {

constexpr int kInsertOptionsSection = 726;
constexpr int kInsertOptionsKey = 727;

class FilterTokenSource : public InsertTokenSource {
public:
    explicit FilterTokenSource(std::unique_ptr<FilterLibrary> filter) : filter_(std::move(filter)) {}
    ~FilterTokenSource() override
    {
        int count = 0;
        filter_->CloseFile(kFilterRead, &count);
    }

    bool Next(int& code, const char*& text, int& length, bool& continuation) override
    {
        if (ended_) return false;
        TokenRecord* token = nullptr;
        try {
            token = filter_->GetToken();
        } catch (const std::exception&) {
            token = nullptr;
        }
        if (!token || token->code == kTokenEnd) {
            ended_ = true;
            return false;
        }
        code = token->code;
        text = token->text && token->text->GetData() ? token->text->GetData() : "";
        length = token->text ? static_cast<int>(token->text->GetLength()) : 0;
        continuation = false;
        return true;
    }

private:
    std::unique_ptr<FilterLibrary> filter_;
    bool ended_ = false;
};

}  // namespace

std::unique_ptr<InsertTokenSource> DocumentFileObject::OpenInsertSource(const char* path, const char* filterPath)
{
    if (!path || !*path || !filterPath || !*filterPath) return nullptr;
    auto filter = std::make_unique<FilterLibrary>(FileSpec(TextString(filterPath)));
    if (!filter->IsLoaded()) return nullptr;
    FileSpec settings = filter->Path();
    settings.SetExtension(".dat");
    TextString options;
    ReadSettingText(kInsertOptionsSection, kInsertOptionsKey, options);
    if (filter->OpenFile(FileSpec(TextString(path)), settings, kFilterRead, options, "", "") <= 0) {
        int count = 0;
        filter->CloseFile(kFilterRead, &count);
        return nullptr;
    }
    return std::make_unique<FilterTokenSource>(std::move(filter));
}
