// Decoding one page of chat messages, the answer every conversation opening and every scroll to
// older messages waits for: 30 message rows, as bytes from a table read and as the parsed rows a
// realtime change hands over. Reported as rows per second.

#include "KavloData/Supabase/Wire/MessageRecords.h"
#include "KavloData/Supabase/Wire/WireDecoder.h"

#include <QByteArray>
#include <QString>

#include <benchmark/benchmark.h>

namespace {

// Shared by the page builder and the rate, so the reported rows always match the rows decoded.
constexpr int pageSize = 30;

// Builds the same page on every call. The rows vary by index: four authors take turns, every fifth
// row has a parent, and the minutes run from 10 to 39, so they always have two digits. The body
// carries a JSON escape that the parser has to resolve.
QByteArray messagePage()
{
    QByteArray page = "[";
    for (int i = 0; i < pageSize; ++i) {
        if (i > 0)
            page += ',';
        // Padding to twelve digits completes the last group of the UUID: row 7 ends in
        // 000000000007.
        const QByteArray n = QByteArray::number(i).rightJustified(12, '0');
        page += "{\"id\":\"6f9619ff-8b86-d011-b42d-" + n
            + "\","
              "\"conversation_id\":\"0e984725-c51c-4bf4-9960-e1c80e27aba0\","
              "\"author_id\":\"a3bb189e-8bf9-3888-9912-ace4e654300"
            + QByteArray::number(i % 4)
            + "\","
              "\"body\":\"Pushed the revised layout for the onboarding sheet, can someone check the copy on "
              "step "
            + QByteArray::number(i) + " before we ship? Thanks! \\u2764\","
            + (i % 5 == 0 ? QByteArray("\"parent_message_id\":\"6f9619ff-8b86-d011-b42d-000000000000\",")
                          : QByteArray("\"parent_message_id\":null,"))
            + "\"reply_count\":" + QByteArray::number(i % 3)
            + ",\"is_edited\":false,"
              "\"created_at\":\"2024-03-05T14:"
            + QByteArray::number(10 + i)
            + ":09.123456+00:00\","
              "\"updated_at\":\"2024-03-05T14:"
            + QByteArray::number(10 + i) + ":09.123456+00:00\"}";
    }
    return page + "]";
}

// Each iteration decodes a full page, so 1,000 iterations count as 30,000 rows before the division
// by time.
void reportRows(benchmark::State &state)
{
    state.counters["rows_per_second"]
        = benchmark::Counter(double(state.iterations()) * pageSize, benchmark::Counter::kIsRate);
}

// The bytes are built once, before timing starts. Each iteration then makes a decoder and goes
// from text to typed rows, so parsing is included.
void BM_DecodeMessagePageFromBytes(benchmark::State &state)
{
    const QByteArray page = messagePage();
    for (auto _ : state) {
        auto rows = kavlo::makeJSONDecoder().decode<QList<kavlo::MessageRow>>(page);
        benchmark::DoNotOptimize(rows);
    }
    reportRows(state);
}
BENCHMARK(BM_DecodeMessagePageFromBytes);

void BM_DecodeMessagePageFromParsedRows(benchmark::State &state)
{
    // Parsing happens once, outside the loop, so only the step from parsed JSON to typed rows is
    // timed. Comparing with the benchmark above shows roughly what parsing the text costs.
    const kavlo::Json page = kavlo::parseWireJson(messagePage());
    for (auto _ : state) {
        auto rows = kavlo::makeJSONDecoder().decode<QList<kavlo::MessageRow>>(page);
        benchmark::DoNotOptimize(rows);
    }
    reportRows(state);
}
BENCHMARK(BM_DecodeMessagePageFromParsedRows);

} // namespace
