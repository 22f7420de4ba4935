// The twelve exports of the HTML filter library: the filter core's reader
// and the HTML writer.
#include "HtmlWriter.h"
#include "WriterExports.h"

LW_WRITER_EXPORTS(webemit::HtmlPutToken, webemit::WriteHtmlHead, webemit::RegisterWriter, kFilterTypeHtml)
