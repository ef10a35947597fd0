#include "script/ScriptHost.h"

#include "engine/base/DebugLog.h"
#include "engine/base/File.h"
#include "engine/base/MersenneTwister.h"
#include "engine/base/SinTable.h"
#include "platform/FileSystem.h"
#include "engine/base/UnusableFile.h"
#include "platform/DebugOutput.h"
#include "platform/EndRequest.h"
#include "platform/Time.h"
#include "platform/xtal/Class.h"
#include "platform/xtal/Error.h"
#include "platform/xtal/Lexer.h"
#include "script/ScriptClasses.h"
#include "script/UnknownName.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>

namespace ArcBolt::Script {

namespace {

void RunBinder(xtal::Environment& env, const xtal::Value& cls, void* data) {
    static_cast<const ScriptBinder*>(data)->fn(env, cls);
}

struct SConstant {
    const char* name;
    int value;
};

constexpr SConstant kInputConstants[] = {
    {"INPUT_UP", 0},    {"INPUT_DOWN", 1}, {"INPUT_LEFT", 2},  {"INPUT_RIGHT", 3},
    {"INPUT_ATK", 4},   {"INPUT_JUMP", 5}, {"INPUT_PAUSE", 6}, {"INPUT_OK", 4},
    {"INPUT_CANCEL", 5},
};
constexpr SConstant kMenuConstants[] = {{"MENU_OK", 0}, {"MENU_CANCEL", 1}, {"MENU_SELECT", 2}};

constexpr SConstant kGameConstants[] = {
    {"MUKI_RIGHT", 0},       {"MUKI_LEFT", 1},         {"KIND_PLAYER", 0},
    {"KIND_PLAYER_ATK", 1},  {"KIND_ENEMY", 2},        {"KIND_ENEMY_ATK", 3},
    {"KIND_EFFECT", 4},      {"KIND_ARCBOLT", 5},      {"RESET_VEL_X", 1},
    {"RESET_VEL_Y", 2},      {"RESET_ACC_X", 4},       {"RESET_ACC_Y", 8},
    {"EFFECT_BLINK", 0},     {"HIT_ACTION_DEF", 0},    {"HIT_ACTION_MUTEKI", 1},
    {"HIT_ACTION_LAND", 2},  {"HIT_KIND_NONE", 0},     {"HIT_KIND_ATK", 1},
    {"HIT_KIND_ENEMY", 2},   {"HIT_KIND_ARCBOLT", 3},  {"HIT_KIND_LAND", 4},
    {"HIT_KIND_LAND_UP", 5},
};

struct SNamedClass {
    const char* name;
    ScriptClassSymbol** cell;
};

const SNamedClass kGameClasses[] = {
    {"CMotion", &g_CMotionClassSymbolCell},
    {"ITaskBase", &g_ITaskBaseClassSymbolCell},
    {"RECT", &g_RECTClassSymbolCell},
    {"SHitActionXtal", &g_SHitActionXtalClassSymbolCell},
    {"CGameActor", &g_CGameActorClassSymbolCell},
    {"CAction", &g_CActionClassSymbolCell},
    {"CActionState", &g_CActionStateClassSymbolCell},
    {"CLandHit", &g_CLandHitClassSymbolCell},
    {"CLandAction", &g_CLandActionClassSymbolCell},
    {"CLand", &g_CLandClassSymbolCell},
    {"CTextWindow", &g_CTextWindowClassSymbolCell},
    {"CGameContext", &g_CGameContextClassSymbolCell},
};

constexpr SConstant kTitleConstants[] = {{"SCENE_NORMAL", 1}, {"SCENE_END_GAME", 6}};

const SNamedClass kTitleClasses[] = {
    {"CTitleContext", &g_CTitleContextClassSymbolCell},
    {"CMotion", &g_CMotionClassSymbolCell},
    {"ITaskBase", &g_ITaskBaseClassSymbolCell},
    {"CMenuElement", &g_CMenuElementClassSymbolCell},
    {"CRankingView", &g_CRankingViewClassSymbolCell},
};

template <class F> void Guarded(const char* name, F&& f) {
    try {
        f();
    } catch (const Tamberlo::DTL::CException& e) {
        RaiseNativeFailure(name, e);
    }
}

xtal::Value AtanFn(xtal::VM&, const xtal::Value&, const xtal::Value* args, int, void*) {
    int r = 0;
    Guarded("Atan", [&] { r = CScriptHost::Atan(args[0].asInt(), args[1].asInt()); });
    return xtal::Value::integer(r);
}

xtal::Value RandFn(xtal::VM&, const xtal::Value&, const xtal::Value* args, int, void*) {
    return xtal::Value::integer(CScriptHost::Rand(args[0].asInt()));
}

xtal::Value CompileFn(xtal::VM&, const xtal::Value&, const xtal::Value* args, int, void* data) {
    auto* host = static_cast<CScriptHost*>(data);
    // Copied: script code runs before it returns.
    return host->CompileWithCFile(std::string(StringArgument(host->Env(), args[0])),
                                  args[1].truthy(), {args[0], {}});
}

xtal::Value GameBindFn(xtal::VM&, const xtal::Value&, const xtal::Value* args, int, void* data) {
    static_cast<CScriptHost*>(data)->GameBind(args[0], args[1].truthy());
    return xtal::Value();
}

void DefineConstants(xtal::Environment& env, const xtal::Value& code, const SConstant* first,
                     const SConstant* last) {
    for (; first != last; ++first)
        env.defineMember(code, first->name, xtal::Value::integer(first->value));
}

void DefineClasses(xtal::Environment& env, const xtal::Value& code, const SNamedClass* first,
                   const SNamedClass* last) {
    for (; first != last; ++first)
        env.defineMember(code, first->name, GetScriptClass(env, **first->cell));
}

} // namespace

class CScriptHost::CBudget {
public:
    explicit CBudget(CScriptHost& host) : m_host(host), m_outermost(!host.m_env.vm().running()) {
        if (m_outermost) {
            m_host.m_env.vm().setStepLimit(m_host.m_stepBudget);
            m_host.m_runawayStopped = false;
        }
        m_spentBefore = m_host.m_env.vm().stepLimitExceeded();
    }
    ~CBudget() {
        xtal::VM& vm = m_host.m_env.vm();
        // Ran out in this call, and no call nested in it was stopped for it.
        m_host.m_ranOut = vm.stepLimitExceeded() && !m_spentBefore && !m_host.m_runawayStopped;
        if (m_outermost) vm.setStepLimit(0);
    }
    CBudget(const CBudget&) = delete;
    CBudget& operator=(const CBudget&) = delete;
    // The game's own call, not one a script made.
    bool Outermost() const { return m_outermost; }

private:
    CScriptHost& m_host;
    bool m_outermost;
    bool m_spentBefore = false;
};

CScriptHost::CScriptHost() {
    RegisterScriptClasses();
    m_env.setFailureSink([this](std::string_view text) { Report(text); });
    m_env.setOutput([this](std::string_view text) { Output(text); });

    // One class per registered type, at the symbol's index; then each one's base and
    // constructor; the members come from the bind on the first look-up.
    std::vector<ScriptClassSymbol*> byIndex(static_cast<std::size_t>(GetScriptSymbolCount()));
    for (ScriptClassSymbol* s = GetScriptSymbolListHead(); s; s = s->next)
        byIndex[static_cast<std::size_t>(s->index)] = s;
    for (ScriptClassSymbol* s : byIndex) {
        xtal::Value cls = m_env.defineNativeClass(s->Name(), xtal::Value(), nullptr, nullptr);
        for (const ScriptBinder* bind : s->bind)
            if (bind) m_env.addBinder(cls, &RunBinder, const_cast<ScriptBinder*>(bind));
    }
    for (ScriptClassSymbol* s : byIndex)
        if (s->prebind) s->prebind->fn(m_env, GetScriptClass(m_env, *s));

    auto global = [&](const SConstant* first, const SConstant* last) {
        for (; first != last; ++first)
            m_env.defineGlobal(first->name, xtal::Value::integer(first->value));
    };
    auto fn = [&](const char* name, xtal::NativeFn f, std::vector<xtal::NativeParam> params) {
        m_env.defineGlobal(name, m_env.makeMethod(name, f, xtal::Value(), std::move(params), this));
    };
    global(std::begin(kInputConstants), std::end(kInputConstants));
    fn("Atan", &AtanFn, {m_env.param("", m_env.classInt), m_env.param("", m_env.classInt)});
    fn("Rand", &RandFn, {m_env.param("", m_env.classInt)});
    global(std::begin(kMenuConstants), std::end(kMenuConstants));
    fn("compileWithCFile", &CompileFn,
       {m_env.param("", m_env.classString), m_env.param("", m_env.classBool)});
    fn("gameBind", &GameBindFn,
       {m_env.param("", m_env.classCode), m_env.param("", m_env.classBool)});

    Tamberlo::CMersenneTwister::GetGlobal().SetSeed(Platform::GetTickCount());
}

CScriptHost::~CScriptHost() {
    try {
        FlushOutput();
    } catch (const std::bad_alloc&) {
        // The log found no room: the line goes out as it stands.
        std::fprintf(stderr, "%s\n", m_outputLine.c_str());
    }
    for (const auto& [text, repeats] : m_reported) {
        if (repeats == 0) continue;
        try {
            Tamberlo::CDebugLog::Print("%s (repeated %u more times)", text.c_str(),
                                       static_cast<unsigned>(repeats));
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "%s (repeated %u more times)\n", text.c_str(),
                         static_cast<unsigned>(repeats));
        }
    }
}

void CScriptHost::Output(std::string_view text) {
    constexpr auto kMax = static_cast<std::size_t>(Tamberlo::CDebugLog::kMaxMessage);
    std::size_t pieces = 0;
    bool paid = m_outputLinePaid;
    std::size_t open = m_outputLine.size();
    // Each piece but a line's last holds kMax - 1 bytes or more. The last piece of the line
    // left open is paid when it opens: the flush at the call's end writes it.
    for (std::string_view rest = text;;) {
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos) {
            open += rest.size();
            break;
        }
        pieces += (open + end) / (kMax - 1) + (paid ? 0 : 1);
        paid = false;
        open = 0;
        rest.remove_prefix(end + 1);
    }
    if (open > kMax) pieces += open / (kMax - 1);
    if (open && !paid) ++pieces;
    if (m_env.vm().running()) {
        m_env.vm().charge(pieces * kOutputLineSteps);
        paid = open != 0;
    }
    m_outputLinePaid = paid;
    for (std::size_t end; (end = text.find('\n')) != std::string_view::npos;) {
        m_outputLine.append(text.substr(0, end));
        text.remove_prefix(end + 1);
        EmitLine(m_outputLine, true);
        m_outputLine.clear();
    }
    m_outputLine.append(text);
    // Whole pieces of a long line go out at once, so the line held stays short.
    m_outputLine.erase(0, EmitLine(m_outputLine, false));
}

void CScriptHost::FlushOutput() {
    m_outputLinePaid = false;
    if (m_outputLine.empty()) return;
    EmitLine(m_outputLine, true);
    m_outputLine.clear();
}

std::size_t CScriptHost::EmitLine(std::string_view line, bool whole) {
    constexpr auto kMax = static_cast<std::size_t>(Tamberlo::CDebugLog::kMaxMessage);
    if (!whole && line.size() <= kMax) return 0;
    std::size_t taken = 0;
    do {
        if (!whole && line.size() - taken <= kMax) break;
        std::size_t piece = 0;
        while (taken + piece < line.size()) {
            const auto c = static_cast<unsigned char>(line[taken + piece]);
            const std::size_t unit = Platform::IsSjisLeadByte(c) ? 2 : 1;
            if (piece + unit > kMax) break;
            piece += unit;
        }
        piece = std::min(piece, line.size() - taken);
        // A NUL would end the message there: shown as '?', as a byte that does not convert.
        std::string text(line.substr(taken, piece));
        std::replace(text.begin(), text.end(), '\0', '?');
        Tamberlo::CDebugLog::Print("%s", text.c_str());
        taken += piece;
    } while (taken < line.size());
    return taken;
}

void CScriptHost::Report(std::string_view text) {
    // A shortage that ends the run says so in its own line; what it made fail here is not told.
    if (Platform::GetEndRequest() == Platform::kEndOutOfMemory) return;
    FlushOutput();
    std::string key(text);
    auto it = m_reported.find(key);
    if (it != m_reported.end()) {
        if (it->second < UINT32_MAX) ++it->second;
        return;
    }
    if (m_reported.size() < kReportedPlaces) m_reported.emplace(key, 0u);
    Tamberlo::CDebugLog::Print("%.*s", static_cast<int>(text.size()), text.data());
}

int CScriptHost::Atan(int x, int y) {
    // 65536 steps per turn scaled to 511: never 511 itself.
    return static_cast<int>(static_cast<std::int64_t>(Tamberlo::CSinTable::Atan(x, y)) * 511 /
                            65536);
}

int CScriptHost::Rand(int n) {
    if (n == 0) return 0;
    std::uint32_t r = Tamberlo::CMersenneTwister::GetGlobal().Get();
    return static_cast<int>(r % static_cast<std::uint32_t>(n));
}

ScriptValue CScriptHost::CompileWithCFile(const std::string& fileName, bool run,
                                          const SNamedAt& namedAt) {
    // A running script pays first (a call from the game has no limit set: free): each place
    // searched walks the name a byte at a time, several times over.
    const std::size_t places = 1 + Tamberlo::CFile::GetSearchPath().size();
    m_env.vm().charge(kFileLookUpSteps + places * fileName.size());
    Tamberlo::CFile file;
    // The file's size is paid before its bytes are read: reading, joining its lines, hashing
    // and checking them (the compile pays for its own work as it goes).
    const Tamberlo::CFile::BeforeLoad payForSize = [this](std::uint64_t size) {
        m_env.vm().charge(static_cast<std::size_t>(size) * kSourceByteSteps);
    };
    if (const int failed = file.ReadWithSearchPath(fileName, payForSize); failed != 0) {
        FlushOutput();
        // Why, and the script line that wrote the name (as a wrong name's: a library's helper
        // that was handed it, or its end, at the line that called the helper); once per file
        // and reason, whichever line names it.
        const std::string what = fileName + " 読み込み失敗！ (" +
                                 Tamberlo::CFile::DescribeReadFailure(fileName, failed) + ")";
        std::string place;
        if (m_env.vm().running())
            place = NamedAtPlace(m_env.vm(), "compileWithCFile", fileName,
                                 namedAt.handed.isString() ? &namedAt.handed : nullptr);
        else
            place = (namedAt.line.empty() ? "" : namedAt.line + ": ") + "compileWithCFile: ";
        Tamberlo::ReportOnceForFile("script", fileName, what, place + what);
        return ScriptValue();
    }
    std::string source, line;
    while (file.ReadLine(line) == 0) {
        source += line;
        source += '\n';
    }
    file.Close();
    ScriptValue code = m_env.compile(source, fileName);
    if (code.isNull()) {
        FlushOutput();
        // Once per file and error: a file is compiled for every actor of its kind (a file
        // changed since is another).
        const std::string read = std::to_string(std::hash<std::string>{}(source));
        // Scripts are Shift-JIS: a file saved as UTF-8 fails where a character of it does not
        // read as Shift-JIS; one saved as UTF-16 at its first bytes, whatever they make.
        const bool utf16 = Platform::IsUtf16(source);
        const bool utf8 = !utf16 && Platform::IsUtf8(source);
        for (const auto& e : m_env.errors()) {
            std::string text = "compileWithCFile: " + fileName + ": " + e.text();
            if (utf16)
                text += Platform::kUtf16Hint;
            else if (utf8 && e.message == xtal::BadShiftJisMessage)
                text += " (the file reads as UTF-8: save it as Shift-JIS)";
            Tamberlo::ReportOnceForFile("script", fileName, text + '\0' + read, text);
        }
        return code;
    }
    if (run) Run(code, fileName);
    return code;
}

void CScriptHost::GameBind(const ScriptValue& code, bool run) {
    if (!code.is(xtal::ObjType::Code)) return;
    DefineConstants(m_env, code, std::begin(kGameConstants), std::end(kGameConstants));
    DefineClasses(m_env, code, std::begin(kGameClasses), std::end(kGameClasses));
    if (run) Call(code, "gameBind");
}

void CScriptHost::TitleBind(const ScriptValue& code) {
    if (!code.is(xtal::ObjType::Code)) return;
    DefineConstants(m_env, code, std::begin(kTitleConstants), std::end(kTitleConstants));
    DefineClasses(m_env, code, std::begin(kTitleClasses), std::end(kTitleClasses));
}

ScriptValue CScriptHost::Callback(const ScriptValue& code, std::string_view name,
                                  const ScriptValue* args, int argc, bool* listEnd) {
    // A copy: the scope may change while the callback runs.
    ScriptValue callee = LookUpScriptMember(*this, code, name);
    return Call(callee, name, args, argc, listEnd);
}

bool CScriptHost::ReportOutOfMemory(std::string_view name) {
    if (!m_outOfMemory || m_env.vm().running()) return false;
    m_outOfMemory = false;
    m_ranOut = false;
    const std::string text = m_env.messageText(xtal::err::Overflow, "メモリが足りない");
    Report(std::string(name) + ": " + xtal::err::Overflow + ": " + text);
    return true;
}

ScriptValue CScriptHost::Call(const ScriptValue& fn, std::string_view name, const ScriptValue* args,
                              int argc, bool* listEnd) {
    if (ReportOutOfMemory(name)) {
        m_raised = true;
        return ScriptValue::undefined();
    }
    CBudget budget(*this);
    ScriptValue result = m_env.callback(fn, name, args, argc, listEnd);
    const bool raised = m_env.callbackRaised();
    // The line left open goes out when the game's call ends: here, not in the budget's
    // destructor, so that a log with no room for it ends the run as the game's shortages do.
    if (budget.Outermost()) FlushOutput();
    m_raised = raised;
    return result;
}

bool CScriptHost::Run(const ScriptValue& code, const std::string& fileName) {
    if (ReportOutOfMemory("compileWithCFile: " + fileName)) return false;
    CBudget budget(*this);
    if (m_env.run(code)) {
        if (budget.Outermost()) FlushOutput();
        return true;
    }
    // Within the budget: the text may run the thrown object's to_s. Once per file and error, as
    // the compile errors.
    const std::string text = "compileWithCFile: " + fileName + ": " + m_env.exceptionText();
    FlushOutput();
    Tamberlo::ReportOnceForFile("script", fileName, text, text);
    return false;
}

bool CompileScriptFile(CScriptHost& host, const std::string& path, bool run, ScriptValue& dest,
                       const CScriptHost::SNamedAt& namedAt) {
    dest = host.CompileWithCFile(path, run, namedAt);
    return !dest.isNull();
}

ScriptValue LookUpScriptMember(CScriptHost& host, const ScriptValue& object,
                               std::string_view name) {
    if (object.is(xtal::ObjType::Code)) {
        const ScriptValue* found = host.Env().findMember(object, name);
        return found ? *found : ScriptValue::undefined();
    }
    return host.Env().member(object, name);
}

} // namespace ArcBolt::Script
