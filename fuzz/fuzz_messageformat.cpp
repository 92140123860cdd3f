// MessageFormat: envelope splitting and body parsing of received messages.

#include "connection/messageformat.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = FuzzSupport::text(data, size);

    // The envelope is split with the flag both true and false, and both splits must agree on
    // validity.
    const MessageFormat::Envelope full = MessageFormat::splitEnvelope(text, true);
    const MessageFormat::Envelope lean = MessageFormat::splitEnvelope(text, false);
    if (full.valid != lean.valid)
        abort();
    if (lean.valid) {
        // An offset equal to text.size() means an empty body.
        if (lean.bodyOffset < 0 || lean.bodyOffset > text.size())
            abort();
        // The body left in the text is the body split off.
        const QStringRef body = text.midRef(lean.bodyOffset);
        if (body != full.body)
            abort();
        // parseBody is run on the body left in the text as well as on full.body.
        MessageFormat::parseBody(body);
    }
    MessageFormat::parseBody(full.body);
    MessageFormat::parseBody(text);
    MessageFormat::needsUdpAcknowledgement(text);
    // full.sequence is used even when the envelope was invalid.
    MessageFormat::acknowledgement(full.sequence);
    return 0;
}
