// Feeds arbitrary bytes to the number reader as the dialogue reads them:
// five numbers, then every number that can still be read.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "number_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* begin = reinterpret_cast<const char*>(data);
    Text text{begin, begin + size};
    CharSource in{NextOfText, &text};
    double params[5] = {0.000001, 0.001, 1000, 7, 1};
    for (double& p : params)
        ReadNumber(in, p);
    // The rest of the input: skip a character wherever a read is stuck.
    for (;;) {
        double x = 42;
        const char* before = text.at;
        bool pushed = in.pushed != EOF;
        if (!ReadNumber(in, x)) {
            if (in.Get() == EOF)
                break;
            continue;
        }
        // A successful read always takes at least one character.
        if (text.at == before && !pushed)
            std::abort();
    }
    return 0;
}
