// A surface lock handler for tests that records every Lock and Unlock ("lock NAME",
// "unlock NAME") in a shared log and answers Lock as told.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/SurfaceInfo.h"

class CountingLock : public Tamberlo::ISurfaceLock {
public:
    CountingLock(std::vector<std::string>* log, std::string name, int lockAnswer = 0)
        : m_log(log), m_name(std::move(name)), m_answer(lockAnswer) {}
    int Lock() override {
        m_log->push_back("lock " + m_name);
        return m_answer;
    }
    int Unlock() override {
        m_log->push_back("unlock " + m_name);
        return 0;
    }

private:
    std::vector<std::string>* m_log;
    std::string m_name;
    int m_answer;
};
