// libFuzzer target: arbitrary bytes as a backend answer, through every wire decoder.
#include "fuzz/WireDecodersFuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kavlo::fuzz::exerciseWireDecoders(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
