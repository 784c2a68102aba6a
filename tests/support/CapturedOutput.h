#ifndef CAPTURED_OUTPUT_H
#define CAPTURED_OUTPUT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// What the code under test prints: the standard output (or the standard
// error) is taken while the object lives, and text() ends the capture and
// gives what was printed. One capture of each stream at a time.
//
// A capture that ends without text() (an ASSERT left the test early, or the
// output is of no interest) drops what was printed, unless the test has
// failed: then it goes on to the stream, with the failure messages that
// GoogleTest printed into it.
class CapturedOutput
{
public:
    enum Stream
    {
        STDOUT,
        STDERR,
    };

    explicit CapturedOutput(Stream stream = STDOUT) : m_stream(stream)
    {
        if (m_stream == STDOUT)
            testing::internal::CaptureStdout();
        else
            testing::internal::CaptureStderr();
    }

    ~CapturedOutput()
    {
        if (!m_capturing)
            return;
        const std::string printed = text();
        if (testing::Test::HasFailure())
            fputs(printed.c_str(), m_stream == STDOUT ? stdout : stderr);
    }

    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    /// What was printed since the capture began; the first call ends it.
    std::string text()
    {
        if (m_capturing) {
            m_text = m_stream == STDOUT ? testing::internal::GetCapturedStdout()
                                        : testing::internal::GetCapturedStderr();
            m_capturing = false;
        }
        return m_text;
    }

private:
    const Stream m_stream;
    bool m_capturing = true;
    std::string m_text;
};

#endif
