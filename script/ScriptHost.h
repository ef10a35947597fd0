// The script environment of the game: its set-up with the global constants and functions and
// every registered class, the compilation of script files through the file layer, the names
// gameBind and titleBind put into a script, the collections, and the callbacks into scripts.
#pragma once

#include "platform/xtal/Environment.h"
#include "script/ScriptClasses.h"
#include "script/ScriptValue.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace ArcBolt::Script {

class CScriptHost {
public:
    // Steps (loop turns and calls) one call from the game into a script may take, the text of
    // the error it leaves uncaught included, far above any frame's work: a script still running
    // then ends with XRE1014, reported like any other script error, and the game goes on.
    static constexpr std::uint64_t kStepBudget = 100'000'000;
    // Steps each line (or piece of a long line) a script prints costs, beside the text's own:
    // writing a message out takes about as long as a few hundred loop turns.
    static constexpr std::uint64_t kOutputLineSteps = 1024;
    // Steps a script's compileWithCFile costs before it looks for the file: the look-up on disk
    // takes some thousand loop turns (and a step more for each byte of the name at each place
    // searched).
    static constexpr std::uint64_t kFileLookUpSteps = 4096;
    // Steps each byte of a file it reads costs it before the bytes are read: taking them in
    // by lines, hashing them and checking them for UTF-8 take about a loop turn a byte (what
    // compiling them makes is paid as it is made).
    static constexpr std::uint64_t kSourceByteSteps = 1;

    // The sixteen global names on the library, one class per registered type, and the game's
    // random generator seeded from the tick count. What scripts print (print, println, .p)
    // goes to the failure log a line at a time, beside the script errors.
    CScriptHost();
    ~CScriptHost();
    CScriptHost(const CScriptHost&) = delete;
    CScriptHost& operator=(const CScriptHost&) = delete;

    xtal::Environment& Env() { return m_env; }

    // Where the name of a file to compile was written, for the message when the file cannot
    // be read: the String a running script handed (the place of its literal), or, for a call
    // from the game, the script line ("file:line") that gave the name.
    struct SNamedAt {
        ScriptValue handed;
        std::string line;
    };
    // Reads the file through the file layer (search path and archives included), compiles it
    // and runs it when run is set. Null when the file cannot be read or does not compile;
    // both, and an error the run leaves uncaught, are reported with the file's name to the
    // failure sink (one that cannot be read at the script line that named it).
    ScriptValue CompileWithCFile(const std::string& fileName, bool run,
                                 const SNamedAt& namedAt = {});
    // The game constants and classes into the code's top level; then runs the code when run
    // is set. Null code: nothing.
    void GameBind(const ScriptValue& code, bool run);
    // The title constants and classes; never runs the code.
    void TitleBind(const ScriptValue& code);

    // The per-frame light collection step; a full collection.
    void Step() { m_env.collectStep(); }
    void Collect() { m_env.collect(); }

    // A callback of the code's top level by name: undefined when the code does not define it;
    // an error it leaves uncaught is reported with its name, and answers undefined.
    // Given listEnd, an index its own body reads past the end of a list of names is not
    // reported but noted in *listEnd (the caller says what it means; Environment::callback).
    ScriptValue Callback(const ScriptValue& code, std::string_view name,
                         const ScriptValue* args = nullptr, int argc = 0,
                         bool* listEnd = nullptr);
    // Calls a function, fiber or code for the game, reported as Callback does.
    ScriptValue Call(const ScriptValue& fn, std::string_view name,
                     const ScriptValue* args = nullptr, int argc = 0, bool* listEnd = nullptr);
    // Whether the Call or Callback that returned last ended in an error (reported, or noted
    // in *listEnd) rather than a return.
    bool Raised() const { return m_raised; }
    // Reports a script's run-time error to the debug log once per text (callback, file, line
    // and message): a repeat is only counted, and the count of each is reported when the host
    // ends, so an error in a per-frame callback is not reported every frame.
    void Report(std::string_view text);
    // Runs a file's code for the game; an error it leaves uncaught is reported with the
    // file's name ("compileWithCFile: <file>: <error>"). False when it raised.
    bool Run(const ScriptValue& code, const std::string& fileName);
    // One budget for each call from the game (Call, Callback, Run, and the runs of
    // CompileWithCFile and GameBind): the script's work and then the text of an error it left
    // uncaught (a thrown object's to_s gets only what the call left over). Calls a script makes
    // through the host (its compileWithCFile, gameBind) share the budget of the call they run
    // in. 0: no limit.
    void SetStepBudget(std::uint64_t steps) { m_stepBudget = steps; }
    std::uint64_t GetStepBudget() const { return m_stepBudget; }
    // Whether the call that returned last used the budget up (error text included): a call
    // nested in a running script only when the budget ran out while it ran, and not in a call
    // nested in it that was stopped for it (MarkRunawayStopped).
    bool RanOut() const { return m_ranOut; }
    // The caller stops the call that just ran out for good: the calls it was nested in are
    // not taken to have run out.
    void MarkRunawayStopped() { m_runawayStopped = true; }
    // A game-owned object as a weak reference of its class. Made for a call from the game
    // into a script whose heap is full, it may take a little room past the limit (the script
    // meets XRE1011 at its own next allocation); when even that room is used up it answers
    // undefined, and the next call from the game is reported with XRE1011 and not made.
    // Made by a native of a running script, a full heap raises XRE1011 in the script.
    template <class T> ScriptValue Ref(T* object) {
        return HostMade([&] { return MakeGameRef<T>(m_env, object); });
    }
    // Room past the heap's limit for the host's references to a call's arguments.
    static constexpr std::size_t kHostReserve = std::size_t(64) << 10;

    // The global functions (also what scripts reach by name).
    static int Atan(int x, int y);
    static int Rand(int n);

private:
    template <class F> ScriptValue HostMade(F&& make) {
        try {
            return make();
        } catch (const xtal::HeapFull&) {
            if (m_env.vm().running()) throw;
        }
        try {
            xtal::Heap::Beyond room(m_env.heap(), kHostReserve);
            return make();
        } catch (const xtal::HeapFull&) {
            m_outOfMemory = true;
        }
        return ScriptValue::undefined();
    }
    // Most texts whose repeats are counted; past them, new ones are reported every time.
    static constexpr std::size_t kReportedPlaces = 1024;

    // Script output: each line goes to the log when it is ended; a line longer than a log
    // message goes out in pieces of at most that length, never splitting a Shift-JIS pair.
    // A running script pays kOutputLineSteps for each piece the text can write (the line it
    // leaves open included) before any of it is taken: one whose budget cannot pay writes
    // nothing of it.
    void Output(std::string_view text);
    // The line begun and not yet ended goes out as it stands (a call from the game has ended,
    // or a message follows).
    void FlushOutput();
    // Writes line out in pieces (an empty line too), all of it when whole, else only the
    // pieces of full length; answers the bytes written.
    std::size_t EmitLine(std::string_view line, bool whole);

    // A call from the game whose arguments could not be made: reports it with XRE1011 under
    // name and answers true; false when there is none pending.
    bool ReportOutOfMemory(std::string_view name);

    // Arms the budget for a call from the game (not for one nested in a running script) and
    // lifts it again when that call ends; notes whether each call, nested ones too, used it up.
    class CBudget;

    xtal::Environment m_env;
    std::uint64_t m_stepBudget = kStepBudget;
    bool m_ranOut = false;
    bool m_raised = false;
    bool m_runawayStopped = false; // in the outermost call now running
    bool m_outOfMemory = false;    // a Ref for the next call from the game was not made
    std::map<std::string, std::uint32_t> m_reported; // each error reported, and its repeats
    std::string m_outputLine;                        // script output after its last line end
    bool m_outputLinePaid = false; // the last piece of m_outputLine is paid for
};

// compileWithCFile into dest (its old value replaced); true when dest holds code.
bool CompileScriptFile(CScriptHost& host, const std::string& path, bool run, ScriptValue& dest,
                       const CScriptHost::SNamedAt& namedAt = {});
// The member of a script object by name (of compiled code: its top level); undefined when it
// has none, and for any value that is no script object.
ScriptValue LookUpScriptMember(CScriptHost& host, const ScriptValue& object, std::string_view name);

} // namespace ArcBolt::Script
