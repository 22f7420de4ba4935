// The twelve exports of the portable LaTeX filter library, by name and by
// ordinal. Reading is the filter core's reader, as in the latex filter;
// writing is the portable writer, hooked into the core's open and close.
#include "PortableWriter.h"
#include "WriterExports.h"

LW_WRITER_EXPORTS(ltxport::PutWriterText, ltxport::PutDocumentInfo, ltxport::RegisterWriter, kFilterTypePortableLatex)
