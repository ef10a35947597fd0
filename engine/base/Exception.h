// The runtime's exception family: thrown by value for programming errors (null or
// out-of-range holder access, unbalanced locks, interrupted waits, monitor misuse).
#pragma once

#include <string>

namespace Tamberlo::DTL {

class CException {
public:
    CException() = default;
    CException(const CException&) = default;
    CException& operator=(const CException&) = default;
    virtual ~CException() = default;

    // The message as Shift-JIS text; empty for the base class.
    virtual std::string GetMessage() const;
};

class CNullPointerException : public CException {
public:
    std::string GetMessage() const override;
};

class CIndexOutOfBoundsException : public CException {
public:
    std::string GetMessage() const override;
};

class CSyntaxException : public CException {
public:
    explicit CSyntaxException(std::string message);
    std::string GetMessage() const override;

private:
    std::string m_message;
};

class CRuntimeException : public CException {
public:
    // An empty message is replaced by the default one.
    explicit CRuntimeException(std::string message = {});
    std::string GetMessage() const override;

private:
    std::string m_message;
};

class CInterruptedException : public CException {
public:
    std::string GetMessage() const override;
};

class CIllegalMonitorStateException : public CException {
public:
    std::string GetMessage() const override;
};

} // namespace Tamberlo::DTL
