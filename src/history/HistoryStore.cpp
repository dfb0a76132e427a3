/*
 * Keeps a per-user SQLite file of sensor frames and serves ranges of it back. Open checks the
 * file's header and schema, sets aside a damaged, foreign or other-layout file under a new name,
 * starts a fresh one and then switches to write-ahead logging. Append buffers each sensor's frames
 * in an open block in open_, and Commit writes every block's new frames in one transaction,
 * creating the sensor and session rows on first use. The committed count, row id and session id in
 * each OpenBlock tie memory to the rows. ReadRange, SampleRange and Envelope read blocks back by
 * sensor and time, and ApplyRetention cuts old or excess blocks and resets the open blocks
 * afterwards.
 */
#include "HistoryStore.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Link.h"

namespace {

// "KLXH": marks the file as this program's history for anybody who opens it.
constexpr std::int64_t kApplicationId = 0x4B4C5848;
// The folder's name under the user's data folder: the window's application name, so the
// history sits beside the window's other per-user files.
constexpr char kProgramFolderName[] = "KOLVEX-Dodid";
// How long a write waits for another program that is writing the same store.
constexpr int kBusyWaitMs = 2000;
// Retention runs while appending at most this often.
constexpr double kRetentionEverySeconds = 300.0;
// Used by the day-based retention: 30 days cut at nowMs minus 2,592,000,000.
constexpr std::int64_t kMsPerDay = 86400000;

// One prepared statement, finalised when it goes out of scope.
class Statement {
  public:
    // A failed prepare leaves stmt_ null. Step then reports SQLITE_ERROR and ok() is false, so
    // callers see the failure at their first step instead of at construction.
    Statement(sqlite3* db, const char* sql) {
        if (db) sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    }
    // sqlite3_finalize accepts a null statement, so a failed prepare needs no special case here.
    ~Statement() { sqlite3_finalize(stmt_); }
    // Copying is disabled because two copies would finalise the same statement twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }
    Statement& Bind(int i, std::int64_t v) {
        sqlite3_bind_int64(stmt_, i, v);
        return *this;
    }
    // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary string may be passed.
    Statement& Bind(int i, const std::string& text) {
        sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_STATIC means SQLite keeps pointing at bytes. The string must stay alive and unchanged
    // until the statement has been stepped, as with the local summary and data strings in
    // WriteBlock and ApplyRetention.
    Statement& BindBlob(int i, const std::string& bytes) {
        sqlite3_bind_blob(stmt_, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    bool Run() { return Step() == SQLITE_DONE; }
    // Clearing the bindings as well as resetting means a reused statement never runs with a value
    // left over from its previous use.
    void Reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    std::int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }
    // The text is fetched before its byte count, the order SQLite asks for, so the count matches
    // the converted text. A NULL column gives an empty string.
    std::string Text(int col) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)))
                 : std::string();
    }
    // The view points into SQLite's own buffer and is only valid until the statement is stepped,
    // reset or finalised. Callers decode it before the next Step.
    std::string_view Blob(int col) const {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, col));
        return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)))
                 : std::string_view();
    }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Reads the 4-byte big-endian integers of the SQLite file header.
std::uint32_t BigEndian32(const unsigned char* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

// What is wrong with a store file by its first bytes and its size; empty when nothing shows.
// The page count in the header is only trusted when SQLite marked it valid, and only when no
// write-ahead log is waiting to be folded in (a checkpoint cut short by a crash may have
// written the new header before the pages it counts; SQLite finishes it from the log).
QString HeaderFault(const QString& path) {
    // Only the 100-byte database header is read, so even a large file is checked without loading
    // it.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("cannot be read");
    const qint64 size = file.size();
    const QByteArray head = file.read(100);
    static const char kMagic[] = "SQLite format 3";
    // sizeof kMagic includes the terminating zero, so all 16 bytes of the SQLite header string are
    // compared. A header shorter than 100 bytes fails here too.
    if (head.size() < 100 || std::memcmp(head.constData(), kMagic, sizeof kMagic) != 0) {
        // Tells a zero-filled start (damage) from other content (some other kind of file); the tag
        // chosen in OpenFile depends on the words "not a".
        const bool zeros = std::all_of(head.begin(), head.end(), [](char c) { return c == 0; });
        return zeros ? QStringLiteral("is damaged (its start is zero-filled)")
                     : QStringLiteral("is not a history store (not an SQLite database)");
    }
    const auto* p = reinterpret_cast<const unsigned char*>(head.constData());
    // The page size is the big-endian 16-bit value at offset 16, where the value 1 stands for
    // 65536. Anything that is not a power of two of at least 512 marks the header as damaged.
    std::uint32_t pageSize = (static_cast<std::uint32_t>(p[16]) << 8) | p[17];
    if (pageSize == 1) pageSize = 65536;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return QStringLiteral("is damaged (its header is not valid)");
    const std::uint32_t pages = BigEndian32(p + 28);
    // The page count at offset 28 counts only when the change counter at 24 equals the valid-for
    // number at 92. Example: 10 pages of 4096 bytes need 40,960 bytes, so a 20,000-byte file is
    // reported as cut short.
    const bool countValid = BigEndian32(p + 24) == BigEndian32(p + 92) && pages > 0;
    const QFileInfo wal(path + QStringLiteral("-wal"));
    const bool logWaiting = wal.exists() && wal.size() > 0;
    if (countValid && !logWaiting && static_cast<qint64>(pages) * pageSize > size)
        return QStringLiteral("is damaged (cut short: %1 of %2 bytes)")
            .arg(size)
            .arg(static_cast<qint64>(pages) * pageSize);
    return {};
}

// A free name in folder for a set-aside store: history-TAG-YYYYMMDD-HHMMSS.sqlite, with -2,
// -3, ... when that exists.
QString SetAsideName(const QString& folder, const QString& tag) {
    // The stamp is in local time. The loop then tries -2, -3 and so on until the name is free in
    // the folder.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = QStringLiteral("history-%1-%2").arg(tag, stamp);
    QDir dir(folder);
    QString name = base + QStringLiteral(".sqlite");
    for (int n = 2; QFileInfo::exists(dir.filePath(name)); ++n)
        name = QStringLiteral("%1-%2.sqlite").arg(base).arg(n);
    return name;
}

}  // namespace

QString DefaultHistoryFolder() {
    // Returns empty when the platform has no writable data location; Open then refuses the empty
    // folder.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) return {};
    return QDir(data).filePath(QString::fromLatin1(kProgramFolderName));
}

HistoryStore::HistoryStore() = default;

// Buffered frames are committed before closing, so frames still waiting for the timer are not lost
// when the store is destroyed.
HistoryStore::~HistoryStore() {
    if (db_) {
        Commit();
        sqlite3_close_v2(db_);
    }
}

// Hands out the collected set-aside notices once; swapping leaves setAside_ empty, so each notice
// is shown one time only.
QString HistoryStore::TakeSetAsideMessage() {
    QString message;
    message.swap(setAside_);
    return message;
}

// Returns false with no open database as well as on any SQLite error. sqlite3_exec runs every
// statement of a multi-statement string, which CreateSchema and ApplyRetention rely on.
bool HistoryStore::Exec(const char* sql) {
    return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Builds error_ as "what: SQLite's message", or "what: not open" without a database. It must be
// called before a ROLLBACK, which would replace SQLite's message.
void HistoryStore::Failed(const char* what) {
    error_ = QStringLiteral("%1: %2").arg(
        QString::fromLatin1(what),
        db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("not open"));
}

bool HistoryStore::Open(const QString& folder) {
    // A store already open is committed and closed first, so reopening never loses buffered frames
    // of the old file.
    if (db_) {
        Commit();
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    // The open blocks and the cached sensor ids describe rows of the old file and must not be used
    // against the new one.
    open_.clear();
    sensorIds_.clear();
    folder_ = folder;
    error_.clear();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        error_ = QStringLiteral("the folder %1 cannot be made").arg(folder);
        return false;
    }
    path_ = QDir(folder).filePath(QString::fromLatin1(kHistoryFileName));
    if (!OpenFile()) return false;
    // Retention runs once at opening, so limits lowered while the program was closed take effect
    // at once.
    ApplyRetention(QDateTime::currentMSecsSinceEpoch());
    return db_ != nullptr;
}

// The database is closed without a commit, because the file being set aside is the one that
// failed.
bool HistoryStore::SetAside(const QString& why, const QString& tag) {
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    const QString name = SetAsideName(folder_, tag);
    const QString aside = QDir(folder_).filePath(name);
    // If the rename fails, the damaged file stays where it is, and OpenFile gives up instead of
    // overwriting it.
    if (!QFile::rename(path_, aside)) {
        error_ = QStringLiteral("%1 %2 and cannot be set aside").arg(path_, why);
        return false;
    }
    // The log belongs to the file it was written for; the shared-memory index is rebuilt.
    if (QFileInfo::exists(path_ + QStringLiteral("-wal")))
        QFile::rename(path_ + QStringLiteral("-wal"), aside + QStringLiteral("-wal"));
    QFile::remove(path_ + QStringLiteral("-shm"));
    // Notices pile up one per line until TakeSetAsideMessage collects them, since one opening can
    // set aside more than one file.
    if (!setAside_.isEmpty()) setAside_ += QLatin1Char('\n');
    setAside_ += QStringLiteral(
                     "The history %1 %2; it was set aside as %3 and a new history was "
                     "started.")
                     .arg(path_, why, name);
    return true;
}

bool HistoryStore::OpenFile() {
    const QFileInfo info(path_);
    // An empty or missing file skips the header check; SQLite then starts it as a new database.
    if (info.exists() && info.size() > 0) {
        const QString fault = HeaderFault(path_);
        if (!fault.isEmpty() &&
            !SetAside(fault, fault.contains(QLatin1String("not a")) ? QStringLiteral("foreign")
                                                                    : QStringLiteral("damaged")))
            return false;
    }
    // At most two tries: a file that fails the checks is set aside and the loop opens a fresh file
    // in its place. If that one fails too, the store is not started.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (sqlite3_open_v2(path_.toUtf8().constData(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            Failed("cannot open the history");
            sqlite3_close_v2(db_);
            db_ = nullptr;
            return false;
        }
        // A write waits up to kBusyWaitMs for another program holding the lock instead of failing
        // at once with SQLITE_BUSY.
        sqlite3_busy_timeout(db_, kBusyWaitMs);
        QString fault;
        QString tag = QStringLiteral("damaged");
        std::int64_t appId = -1;
        std::int64_t version = -1;
        std::int64_t tables = -1;
        {
            Statement a(db_, "PRAGMA application_id");
            Statement v(db_, "PRAGMA user_version");
            Statement t(db_, "SELECT count(*) FROM sqlite_schema");
            if (a.Step() == SQLITE_ROW) appId = a.Int(0);
            if (v.Step() == SQLITE_ROW) version = v.Int(0);
            if (t.Step() == SQLITE_ROW) tables = t.Int(0);
        }
        // A value still at -1 means its query returned no row, which on an opened file means
        // SQLite could not read it.
        if (appId < 0 || version < 0 || tables < 0) {
            fault = QStringLiteral("is damaged (%1)").arg(QString::fromUtf8(sqlite3_errmsg(db_)));
        } else if (appId == 0 && version == 0 && tables == 0) {
            if (!CreateSchema()) {
                Failed("cannot start the history");
                sqlite3_close_v2(db_);
                db_ = nullptr;
                return false;
            }
        } else if (appId != kApplicationId) {
            fault = QStringLiteral("is not a history store (another program's database)");
            tag = QStringLiteral("foreign");
        } else if (version != kHistoryFormatVersion) {
            fault = QStringLiteral("was written by another version of the program (layout %1)")
                        .arg(version);
            tag = QStringLiteral("version-%1").arg(version);
        } else {
            // The tables answer, down to the newest block's frames.
            Statement s(db_, "SELECT count(*) FROM sessions");
            // Reading the newest block's blob lengths touches the table's pages, so damage deeper
            // than the header shows now rather than at the first write.
            Statement b(db_,
                        "SELECT length(summary), length(data) FROM blocks "
                        "ORDER BY id DESC LIMIT 1");
            const int rs = s.Step();
            const int rb = b.Step();
            // SQLITE_DONE for the blocks query is fine: a new history has no blocks yet.
            if (rs != SQLITE_ROW || (rb != SQLITE_ROW && rb != SQLITE_DONE))
                fault =
                    QStringLiteral("is damaged (%1)").arg(QString::fromUtf8(sqlite3_errmsg(db_)));
        }
        if (fault.isEmpty()) {
            // WAL lets readers and one writer work together. NORMAL synchronous keeps the database
            // intact in a crash but may lose the last commits after a power cut.
            if (!Exec("PRAGMA journal_mode=WAL") || !Exec("PRAGMA synchronous=NORMAL")) {
                Failed("cannot start the history's log");
                sqlite3_close_v2(db_);
                db_ = nullptr;
                return false;
            }
            return true;
        }
        if (!SetAside(fault, tag)) return false;
    }
    error_ = QStringLiteral("%1 cannot be started").arg(path_);
    return false;
}

// auto_vacuum only takes effect before any table exists, so it runs first and outside the
// transaction. The application_id written here has the same value as kApplicationId, and
// user_version is checked against kHistoryFormatVersion in OpenFile.
bool HistoryStore::CreateSchema() {
    // Incremental vacuum: space freed by retention goes back to the file system without
    // rewriting the whole file.
    return Exec("PRAGMA auto_vacuum=INCREMENTAL") &&
           Exec(
               "BEGIN IMMEDIATE;"
               "CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;"
               "CREATE TABLE sensors(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);"
               "CREATE TABLE sessions(id INTEGER PRIMARY KEY, sensor INTEGER NOT NULL,"
               " first_ms INTEGER NOT NULL, last_ms INTEGER NOT NULL, frames INTEGER NOT NULL);"
               "CREATE TABLE blocks(id INTEGER PRIMARY KEY, session INTEGER NOT NULL,"
               " sensor INTEGER NOT NULL, first_ms INTEGER NOT NULL, last_ms INTEGER NOT NULL,"
               " frames INTEGER NOT NULL, summary BLOB NOT NULL, data BLOB NOT NULL);"
               "CREATE INDEX blocks_by_sensor ON blocks(sensor, first_ms);"
               "CREATE INDEX blocks_by_time ON blocks(first_ms);"
               "CREATE INDEX blocks_by_session ON blocks(session);"
               "PRAGMA application_id=1263294536;"
               "PRAGMA user_version=1;"
               "COMMIT;");
}

// Ids are cached per name for the life of the open file. INSERT OR IGNORE followed by SELECT gives
// the existing id for a known name and a new one otherwise; 0 is returned on any failure, which
// Commit treats as an error.
std::int64_t HistoryStore::SensorId(const std::string& sensor) {
    const auto found = sensorIds_.find(sensor);
    if (found != sensorIds_.end()) return found->second;
    Statement insert(db_, "INSERT OR IGNORE INTO sensors(name) VALUES(?)");
    insert.Bind(1, sensor);
    if (!insert.Run()) return 0;
    Statement select(db_, "SELECT id FROM sensors WHERE name=?");
    select.Bind(1, sensor);
    if (select.Step() != SQLITE_ROW) return 0;
    const std::int64_t id = select.Int(0);
    sensorIds_[sensor] = id;
    return id;
}

void HistoryStore::Append(const std::string& sensor, std::int64_t wallMs, double monoSeconds,
                          const DataFrame& frame) {
    // Without an open store, frames are dropped silently.
    if (!db_) return;
    OpenBlock& open = open_[sensor];
    const double monoMs = monoSeconds * 1000.0;
    // The first frame of a sensor fixes the offset between wall time and the monotonic clock.
    if (!open.clockSet) {
        open.clockSet = true;
        open.wallMinusMonoMs = static_cast<double>(wallMs) - monoMs;
    }
    std::int64_t ms = std::llround(monoMs + open.wallMinusMonoMs);
    // The wall clock is used and the offset re-anchored unless it reads more than
    // kHistoryClockStepMs behind the monotonic projection. After a backward clock step, frames
    // keep monotonic times instead of going back.
    if (wallMs >= ms - kHistoryClockStepMs) {
        ms = wallMs;
        open.wallMinusMonoMs = static_cast<double>(wallMs) - monoMs;
    }
    // A frame the open block does not take closes that block. Only its uncommitted frames need a
    // commit before the block is replaced.
    if (!open.block.Takes(ms)) {
        if (open.committed < open.block.size()) Commit();
        // Commit replaces open_ with its written copy, so the reference taken above may dangle.
        // The entry is looked up again. sessionId and sensorId are kept, so the new block becomes
        // a new row of the same session.
        OpenBlock& again = open_[sensor];
        again.block = HistoryBlock{};
        again.rowId = 0;
        again.committed = 0;
    }
    open_[sensor].block.Push(ms, frame);
    pending_ = true;
    // Commits are time-driven. If kHistoryCommitSeconds have passed since the last commit, it
    // commits now; otherwise the timer catches frames that arrive in a burst and then stop.
    if (monoSeconds - lastCommitMono_ >= kHistoryCommitSeconds) {
        Commit();
        lastCommitMono_ = monoSeconds;
    } else {
        ScheduleCommit();
    }
    // The retention clock starts at the first append, since Open has just applied retention.
    if (lastRetentionMono_ == 0.0) lastRetentionMono_ = monoSeconds;
    if (monoSeconds - lastRetentionMono_ >= kRetentionEverySeconds) {
        lastRetentionMono_ = monoSeconds;
        ApplyRetention(wallMs);
    }
}

// A single-shot timer started only when idle: the first uncommitted frame sets the deadline and
// later frames do not push it back. Commit stops it.
void HistoryStore::ScheduleCommit() {
    // Without an event loop (a tool that only writes) the next append or the end commits.
    if (!QCoreApplication::instance()) return;
    if (!commitTimer_) {
        commitTimer_ = std::make_unique<QTimer>();
        commitTimer_->setSingleShot(true);
        commitTimer_->setInterval(static_cast<int>(kHistoryCommitSeconds * 1000));
        // The timer is owned by the store through commitTimer_, so it is destroyed with the store
        // and the captured this never outlives it.
        QObject::connect(commitTimer_.get(), &QTimer::timeout, [this] { Commit(); });
    }
    if (!commitTimer_->isActive()) commitTimer_->start();
}

// The frames are written before the open state is dropped. An empty sensor ends every sensor's
// session, and the next Append for a sensor starts a fresh OpenBlock.
void HistoryStore::EndSession(const std::string& sensor) {
    Commit();
    if (sensor.empty())
        open_.clear();
    else
        open_.erase(sensor);
}

// Rewrites the whole block's summary and frames each time and counts only the frames added since
// the last commit into the session. Example: a block of 40 frames with 25 committed adds 15.
bool HistoryStore::WriteBlock(OpenBlock& open) {
    const std::int64_t added = static_cast<std::int64_t>(open.block.size() - open.committed);
    const std::string summary = EncodeBlockSummary(open.block);
    const std::string data = EncodeBlockFrames(open.block);
    // rowId 0 means the block has no row yet; after the insert, later commits update that same
    // row.
    if (open.rowId == 0) {
        Statement insert(db_,
                         "INSERT INTO blocks(session, sensor, first_ms, last_ms, frames, "
                         "summary, data) VALUES(?,?,?,?,?,?,?)");
        insert.Bind(1, open.sessionId)
            .Bind(2, open.sensorId)
            .Bind(3, open.block.firstMs)
            .Bind(4, open.block.lastMs())
            .Bind(5, static_cast<std::int64_t>(open.block.size()))
            .BindBlob(6, summary)
            .BindBlob(7, data);
        if (!insert.Run()) return false;
        open.rowId = sqlite3_last_insert_rowid(db_);
    } else {
        Statement update(db_,
                         "UPDATE blocks SET last_ms=?, frames=?, summary=?, data=? "
                         "WHERE id=?");
        update.Bind(1, open.block.lastMs())
            .Bind(2, static_cast<std::int64_t>(open.block.size()))
            .BindBlob(3, summary)
            .BindBlob(4, data)
            .Bind(5, open.rowId);
        if (!update.Run()) return false;
    }
    Statement session(db_, "UPDATE sessions SET last_ms=?, frames=frames+? WHERE id=?");
    session.Bind(1, open.block.lastMs()).Bind(2, added).Bind(3, open.sessionId);
    return session.Run();
}

// The timer is stopped even when nothing is pending. Returns true with nothing to write only while
// the store is open.
bool HistoryStore::Commit() {
    if (commitTimer_) commitTimer_->stop();
    if (!db_ || !pending_) return db_ != nullptr;
    // The rows are written from copies: a transaction that fails leaves the buffered frames
    // and what is known of the rows as they were, to be written again with the next commit.
    std::map<std::string, OpenBlock> written = open_;
    // BEGIN IMMEDIATE takes the write lock up front, so a busy store fails here (after the busy
    // wait) rather than partway through.
    bool ok = Exec("BEGIN IMMEDIATE");
    for (auto& [sensor, open] : written) {
        if (!ok) break;
        // Blocks with nothing new are skipped, so an idle sensor costs no writes.
        if (open.committed >= open.block.size()) continue;
        // A session row is made on a block's first commit, starting and ending at that block's
        // first frame; WriteBlock then moves its end and frame count.
        if (open.sessionId == 0) {
            open.sensorId = SensorId(sensor);
            Statement insert(db_,
                             "INSERT INTO sessions(sensor, first_ms, last_ms, frames) "
                             "VALUES(?,?,?,0)");
            insert.Bind(1, open.sensorId).Bind(2, open.block.firstMs).Bind(3, open.block.firstMs);
            ok = open.sensorId != 0 && insert.Run();
            open.sessionId = sqlite3_last_insert_rowid(db_);
        }
        ok = ok && WriteBlock(open);
        // Set on the copy only; open_ takes these counts just when COMMIT succeeds.
        open.committed = open.block.size();
    }
    ok = ok && Exec("COMMIT");
    if (!ok) {
        Failed("cannot write the history");
        // The low byte of the extended code is SQLite's primary result code, so every corrupt or
        // not-a-database variant is caught.
        const int code = sqlite3_extended_errcode(db_) & 0xFF;
        Exec("ROLLBACK");
        // Sensor rows inserted in the rolled-back transaction are gone, so cached ids could point
        // at nothing.
        sensorIds_.clear();
        if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) {
            // The file went bad under us: it is set aside and the frames still in memory go
            // to a new one.
            if (SetAside(QStringLiteral("is damaged (%1)").arg(error_),
                         QStringLiteral("damaged")) &&
                OpenFile()) {
                // Ids from the old file mean nothing in the new one. With everything reset, the
                // frames still held are written whole at the next commit.
                for (auto& [sensor, open] : open_) {
                    open.sessionId = 0;
                    open.rowId = 0;
                    open.committed = 0;
                }
            }
        }
        return false;
    }
    // Only now does memory take the ids and counts the rows received.
    open_ = std::move(written);
    pending_ = false;
    return true;
}

// Sessions with no frames are left out; ties in start time are listed in creation order.
std::vector<HistorySession> HistoryStore::Sessions() {
    std::vector<HistorySession> sessions;
    Statement s(db_,
                "SELECT sessions.id, sensors.name, first_ms, last_ms, frames FROM sessions "
                "JOIN sensors ON sensors.id = sessions.sensor WHERE frames > 0 "
                "ORDER BY first_ms, sessions.id");
    while (s.Step() == SQLITE_ROW)
        sessions.push_back({s.Int(0), s.Text(1), s.Int(2), s.Int(3), s.Int(4)});
    return sessions;
}

// A session counts when it overlaps the range: it starts no later than toMs and ends no earlier
// than fromMs. Example: a session from 100 to 200 is found for 150..300 but not for 201..300.
std::vector<std::string> HistoryStore::SensorsIn(std::int64_t fromMs, std::int64_t toMs) {
    std::vector<std::string> names;
    Statement s(db_,
                "SELECT DISTINCT sensors.name FROM sessions JOIN sensors ON "
                "sensors.id = sessions.sensor WHERE frames > 0 AND first_ms <= ? AND "
                "last_ms >= ? ORDER BY sensors.name");
    s.Bind(1, toMs).Bind(2, fromMs);
    while (s.Step() == SQLITE_ROW)
        names.push_back(s.Text(0));
    return names;
}

namespace {

// The first block time to look from: a block that starts before fromMs may still reach into
// the range, and blocks of one sensor follow each other, so the last one starting at or before
// fromMs is the earliest that can.
std::int64_t LowerBlockStart(sqlite3* db, std::int64_t sensorId, std::int64_t fromMs) {
    Statement s(db, "SELECT max(first_ms) FROM blocks WHERE sensor=? AND first_ms <= ?");
    s.Bind(1, sensorId).Bind(2, fromMs);
    if (s.Step() == SQLITE_ROW && sqlite3_column_type(s.get(), 0) != SQLITE_NULL) return s.Int(0);
    return fromMs;
}

// 0 stands for an unknown sensor; callers treat it as "nothing stored".
std::int64_t FindSensor(sqlite3* db, const std::string& name) {
    Statement s(db, "SELECT id FROM sensors WHERE name=?");
    s.Bind(1, name);
    return s.Step() == SQLITE_ROW ? s.Int(0) : 0;
}

}  // namespace

// An empty sensor reads every sensor with frames in the range, one sensor after another in name
// order. Both ends of the range are included.
bool HistoryStore::ReadRange(std::int64_t fromMs, std::int64_t toMs, const std::string& sensor,
                             const FrameTaker& take) {
    if (!db_) return false;
    const std::vector<std::string> sensors =
        sensor.empty() ? SensorsIn(fromMs, toMs) : std::vector<std::string>{sensor};
    HistoryBlock block;
    std::vector<HistoryFrame> frames;
    // One buffer is reused for every block, so take sees a pointer valid only during the call.
    frames.reserve(kHistoryBlockFrames);
    for (const std::string& name : sensors) {
        const std::int64_t id = FindSensor(db_, name);
        if (id == 0) continue;
        Statement s(db_,
                    "SELECT first_ms, frames, data FROM blocks WHERE sensor=? AND "
                    "first_ms >= ? AND first_ms <= ? AND last_ms >= ? ORDER BY first_ms, id");
        s.Bind(1, id).Bind(2, LowerBlockStart(db_, id, fromMs)).Bind(3, toMs).Bind(4, fromMs);
        int rc;
        while ((rc = s.Step()) == SQLITE_ROW) {
            if (!DecodeBlockFrames(s.Blob(2), s.Int(0), static_cast<std::size_t>(s.Int(1)), block))
                continue;  // a row that does not hold what it says is skipped, not guessed at
            frames.clear();
            for (std::size_t i = 0; i < block.size(); ++i) {
                const std::int64_t ms = block.firstMs + block.offsetMs[i];
                if (ms >= fromMs && ms <= toMs) frames.push_back({ms, block.frames[i]});
            }
            // take returning false stops the read early; that counts as success, not as a failure.
            if (!frames.empty() && !take(name, frames.data(), frames.size())) return true;
        }
        if (rc != SQLITE_DONE) {
            Failed("cannot read the history");
            return false;
        }
    }
    return true;
}

// Reads an evenly spread subset of whole blocks of one sensor, so a long range costs about
// maxFrames frames. An unknown sensor gives nothing and true.
bool HistoryStore::SampleRange(std::int64_t fromMs, std::int64_t toMs, const std::string& sensor,
                               std::size_t maxFrames, const FrameTaker& take) {
    if (!db_) return false;
    const std::int64_t id = FindSensor(db_, sensor);
    if (id == 0) return true;
    const std::int64_t lower = LowerBlockStart(db_, id, fromMs);
    const char* where =
        " FROM blocks WHERE sensor=? AND first_ms >= ? AND first_ms <= ? AND "
        "last_ms >= ?";
    Statement count(db_, (std::string("SELECT coalesce(sum(frames), 0)") + where).c_str());
    count.Bind(1, id).Bind(2, lower).Bind(3, toMs).Bind(4, fromMs);
    if (count.Step() != SQLITE_ROW) {
        Failed("cannot read the history");
        return false;
    }
    const auto total = static_cast<std::uint64_t>(std::max<std::int64_t>(0, count.Int(0)));
    // maxFrames 0 is treated as 1, which keeps the division for the stride defined.
    const std::uint64_t wanted = std::max<std::uint64_t>(1, maxFrames);
    // Every stride-th block: at most about wanted frames.
    const std::uint64_t stride = std::max<std::uint64_t>(1, (total + wanted - 1) / wanted);
    // The blocks are listed without their frames; only the chosen ones are read.
    Statement s(
        db_,
        (std::string("SELECT id, first_ms, frames") + where + " ORDER BY first_ms, id").c_str());
    s.Bind(1, id).Bind(2, lower).Bind(3, toMs).Bind(4, fromMs);
    Statement data(db_, "SELECT data FROM blocks WHERE id=?");
    HistoryBlock block;
    std::vector<HistoryFrame> frames;
    frames.reserve(kHistoryBlockFrames);
    std::uint64_t index = 0;
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) {
        if (index++ % stride != 0) continue;
        // One prepared statement is reused for each chosen block's data; Reset also clears the
        // previous id.
        data.Reset();
        data.Bind(1, s.Int(0));
        if (data.Step() != SQLITE_ROW ||
            !DecodeBlockFrames(data.Blob(0), s.Int(1), static_cast<std::size_t>(s.Int(2)), block))
            continue;  // a row that does not hold what it says is skipped, not guessed at
        frames.clear();
        for (std::size_t i = 0; i < block.size(); ++i) {
            const std::int64_t ms = block.firstMs + block.offsetMs[i];
            if (ms >= fromMs && ms <= toMs) frames.push_back({ms, block.frames[i]});
        }
        if (!frames.empty() && !take(sensor, frames.data(), frames.size())) return true;
    }
    if (rc != SQLITE_DONE) {
        Failed("cannot read the history");
        return false;
    }
    return true;
}

namespace {

// The running low and high keys of each frame word for one envelope column; any stays false until
// the first merge copies the first keys in.
struct KeyColumn {
    bool any = false;
    std::uint16_t lo[kDataFrameWords];
    std::uint16_t hi[kDataFrameWords];

    void Merge(const std::uint16_t* minKeys, const std::uint16_t* maxKeys) {
        if (!any) {
            std::copy(minKeys, minKeys + kDataFrameWords, lo);
            std::copy(maxKeys, maxKeys + kDataFrameWords, hi);
            any = true;
            return;
        }
        for (std::size_t w = 0; w < kDataFrameWords; ++w) {
            lo[w] = std::min(lo[w], minKeys[w]);
            hi[w] = std::max(hi[w], maxKeys[w]);
        }
    }
};

}  // namespace

// Gives per-column minimum and maximum of each word for one sensor over the half-open range fromMs
// to toMs. An empty range or no columns give an empty vector; an unknown sensor gives columns with
// any false.
std::vector<EnvelopeColumn> HistoryStore::Envelope(std::int64_t fromMs, std::int64_t toMs,
                                                   const std::string& sensor, int columns) {
    std::vector<EnvelopeColumn> out;
    if (columns <= 0 || toMs <= fromMs) return out;
    const std::int64_t span = toMs - fromMs;
    const auto n = static_cast<std::int64_t>(columns);
    std::vector<KeyColumn> keys(static_cast<std::size_t>(columns));
    // Maps a time to its column. Example: fromMs 0, toMs 1000 and 4 columns give boundaries 0,
    // 250, 500, 750, so 250 falls in column 1.
    const auto columnOf = [&](std::int64_t ms) {
        return static_cast<std::size_t>((ms - fromMs) * n / span);
    };
    const auto inRange = [&](std::int64_t ms) { return ms >= fromMs && ms < toMs; };

    const std::int64_t sensorId = db_ ? FindSensor(db_, sensor) : 0;
    if (sensorId != 0) {
        Statement s(db_,
                    "SELECT id, first_ms, last_ms, frames, summary FROM blocks WHERE "
                    "sensor=? AND first_ms >= ? AND first_ms < ? AND last_ms >= ? "
                    "ORDER BY first_ms, id");
        s.Bind(1, sensorId)
            .Bind(2, LowerBlockStart(db_, sensorId, fromMs))
            .Bind(3, toMs)
            .Bind(4, fromMs);
        std::vector<SummaryRun> runs;
        std::vector<std::size_t> needed;  // runs that straddle columns: read frame by frame
        sqlite3_blob* blob = nullptr;
        std::string bytes;
        while (s.Step() == SQLITE_ROW) {
            const std::int64_t rowId = s.Int(0);
            const std::int64_t first = s.Int(1);
            const auto count = static_cast<std::size_t>(s.Int(3));
            // A summary whose run count does not match the frame count is skipped. Each run covers
            // kHistorySummaryFrames frames, the last one fewer, so 100 frames in runs of 32 need 4
            // runs.
            if (!DecodeBlockSummary(s.Blob(4), runs) ||
                runs.size() != (count + kHistorySummaryFrames - 1) / kHistorySummaryFrames)
                continue;
            needed.clear();
            for (std::size_t r = 0; r < runs.size(); ++r) {
                const std::int64_t t0 = first + runs[r].firstOffsetMs;
                const std::int64_t t1 = first + runs[r].lastOffsetMs;
                // A run lying wholly inside one column is merged from its summary keys without
                // reading frames. Runs that cross a column border or a range end but still touch
                // the range are kept to be read frame by frame.
                if (inRange(t0) && inRange(t1) && columnOf(t0) == columnOf(t1))
                    keys[columnOf(t0)].Merge(runs[r].minKey, runs[r].maxKey);
                else if (t1 >= fromMs && t0 < toMs)
                    needed.push_back(r);
            }
            if (needed.empty()) continue;
            // Only the straddling runs' bytes are read: their steps and their words.
            const int rc = blob ? sqlite3_blob_reopen(blob, rowId)
                                : sqlite3_blob_open(db_, "main", "blocks", "data", rowId, 0, &blob);
            // A blob whose size disagrees with the frame count is skipped rather than read at
            // wrong offsets.
            if (rc != SQLITE_OK ||
                static_cast<std::size_t>(sqlite3_blob_bytes(blob)) != count * kHistoryFrameBytes)
                continue;
            for (std::size_t r : needed) {
                const std::size_t start = r * kHistorySummaryFrames;
                const std::size_t end = std::min(count, start + kHistorySummaryFrames);
                const std::size_t frames = end - start;
                // The data blob holds, as read here, two bytes of time step for every frame first,
                // then each frame's words two bytes apiece. Both runs of bytes are read at their
                // offsets for the run's frames only.
                bytes.resize(frames * (2 + 2 * kDataFrameWords));
                auto* steps = reinterpret_cast<unsigned char*>(bytes.data());
                unsigned char* words = steps + 2 * frames;
                if (sqlite3_blob_read(blob, steps, static_cast<int>(2 * frames),
                                      static_cast<int>(2 * start)) != SQLITE_OK ||
                    sqlite3_blob_read(blob, words, static_cast<int>(2 * kDataFrameWords * frames),
                                      static_cast<int>(2 * count + 2 * kDataFrameWords * start)) !=
                        SQLITE_OK)
                    continue;
                std::int64_t t = first + runs[r].firstOffsetMs;
                for (std::size_t i = 0; i < frames; ++i) {
                    // Steps are little-endian 16-bit. The first frame's step is not added because
                    // t already starts at the run's first time.
                    if (i > 0) t += steps[2 * i] | (steps[2 * i + 1] << 8);
                    if (!inRange(t)) continue;
                    std::uint16_t k[kDataFrameWords];
                    for (std::size_t w = 0; w < kDataFrameWords; ++w) {
                        const unsigned char* p = words + 2 * (i * kDataFrameWords + w);
                        // Each word is turned into its key by WordKey before merging, and the keys
                        // are turned back by KeyValue when the columns are filled.
                        k[w] = WordKey(w, static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
                    }
                    keys[columnOf(t)].Merge(k, k);
                }
            }
        }
        if (blob) sqlite3_blob_close(blob);
    }
    out.resize(keys.size());
    for (std::size_t c = 0; c < keys.size(); ++c) {
        EnvelopeColumn& col = out[c];
        // Column bounds use the same integer division as columnOf, so each column's fromMs and
        // toMs match the times merged into it.
        col.fromMs = fromMs + static_cast<std::int64_t>(c) * span / n;
        col.toMs = fromMs + static_cast<std::int64_t>(c + 1) * span / n;
        col.any = keys[c].any;
        if (!col.any) continue;
        for (std::size_t w = 0; w < kDataFrameWords; ++w) {
            col.min[w] = KeyValue(w, keys[c].lo[w]);
            col.max[w] = KeyValue(w, keys[c].hi[w]);
        }
    }
    return out;
}

// Missing keys leave the defaults of HistoryRetention. Stored values are clamped to 0 through 2^30
// so they fit an int.
HistoryRetention HistoryStore::Retention() {
    HistoryRetention r;
    Statement s(db_, "SELECT key, value FROM settings");
    while (s.Step() == SQLITE_ROW) {
        const std::string key = s.Text(0);
        const auto value = static_cast<int>(std::clamp<std::int64_t>(s.Int(1), 0, 1 << 30));
        if (key == "retention_days") r.days = value;
        if (key == "retention_megabytes") r.megabytes = value;
    }
    return r;
}

// Negative limits are refused. Both keys are written, each replacing its earlier row.
bool HistoryStore::SetRetention(const HistoryRetention& retention) {
    if (!db_ || retention.days < 0 || retention.megabytes < 0) return false;
    Statement s(db_, "INSERT OR REPLACE INTO settings(key, value) VALUES(?,?)");
    s.Bind(1, std::string("retention_days")).Bind(2, retention.days);
    if (!s.Run()) return false;
    s.Reset();
    s.Bind(1, std::string("retention_megabytes")).Bind(2, retention.megabytes);
    return s.Run();
}

// Counts pages in use, excluding free pages, times the page size, or 0 when a query fails.
// Example: 1000 pages with 200 free at 4096 bytes give 3,276,800.
std::int64_t HistoryStore::UsedBytes() {
    Statement pages(db_, "PRAGMA page_count");
    Statement freePages(db_, "PRAGMA freelist_count");
    Statement size(db_, "PRAGMA page_size");
    if (pages.Step() != SQLITE_ROW || freePages.Step() != SQLITE_ROW || size.Step() != SQLITE_ROW)
        return 0;
    return (pages.Int(0) - freePages.Int(0)) * size.Int(0);
}

bool HistoryStore::ApplyRetention(std::int64_t nowMs) {
    if (!db_) return false;
    // Open blocks are committed first so their rows are in the file before they may be cut.
    Commit();
    const HistoryRetention retention = Retention();
    bool dropped = false;
    bool ok = Exec("BEGIN IMMEDIATE");
    // A zero day limit switches the age cut off.
    if (ok && retention.days > 0) {
        const std::int64_t cutoff = nowMs - static_cast<std::int64_t>(retention.days) * kMsPerDay;
        Statement count(db_, "SELECT count(*) FROM blocks WHERE first_ms < ?");
        count.Bind(1, cutoff);
        // The count of blocks starting before the cut decides whether anything is dropped; dropped
        // then makes sessions and open blocks be fixed after the commit.
        if (count.Step() == SQLITE_ROW && count.Int(0) > 0) {
            dropped = true;
            // Blocks ending before the cut go whole. The rest that start before it still hold
            // frames from the cut on and are rewritten below.
            Statement drop(db_, "DELETE FROM blocks WHERE last_ms < ?");
            drop.Bind(1, cutoff);
            ok = drop.Run();
            // A block reaching over the cut keeps exactly its frames from the cut on.
            Statement straddling(db_,
                                 "SELECT id, first_ms, frames, data FROM blocks "
                                 "WHERE first_ms < ?");
            straddling.Bind(1, cutoff);
            Statement rewrite(db_,
                              "UPDATE blocks SET first_ms=?, frames=?, summary=?, data=? "
                              "WHERE id=?");
            HistoryBlock block;
            while (ok && straddling.Step() == SQLITE_ROW) {
                if (!DecodeBlockFrames(straddling.Blob(3), straddling.Int(1),
                                       static_cast<std::size_t>(straddling.Int(2)), block))
                    continue;
                HistoryBlock kept;
                for (std::size_t i = 0; i < block.size(); ++i) {
                    const std::int64_t ms = block.firstMs + block.offsetMs[i];
                    if (ms >= cutoff) kept.Push(ms, block.frames[i]);
                }
                const std::string summary = EncodeBlockSummary(kept);
                const std::string data = EncodeBlockFrames(kept);
                rewrite.Reset();
                rewrite.Bind(1, kept.firstMs)
                    .Bind(2, static_cast<std::int64_t>(kept.size()))
                    .BindBlob(3, summary)
                    .BindBlob(4, data)
                    .Bind(5, straddling.Int(0));
                ok = rewrite.Run();
            }
        }
    }
    // Example: 100 megabytes give a limit of 104,857,600 bytes. At most eight turns of dropping
    // oldest blocks are made, measuring used bytes again each turn.
    if (ok && retention.megabytes > 0) {
        const std::int64_t limit = static_cast<std::int64_t>(retention.megabytes) << 20;
        // Oldest blocks first, until what they take covers the excess. A row's pages are
        // about its two blobs; the loop measures again, so a low estimate only costs a turn.
        for (int turn = 0; ok && turn < 8; ++turn) {
            const std::int64_t excess = UsedBytes() - limit;
            if (excess <= 0) break;
            Statement oldest(db_,
                             "SELECT id, length(summary) + length(data) + 64 FROM blocks "
                             "ORDER BY first_ms, id");
            std::vector<std::int64_t> ids;
            std::int64_t freed = 0;
            // Oldest blocks are collected until their estimated size, blob lengths plus 64, covers
            // the excess.
            while (freed < excess && oldest.Step() == SQLITE_ROW) {
                ids.push_back(oldest.Int(0));
                freed += oldest.Int(1);
            }
            if (ids.empty()) break;
            Statement drop(db_, "DELETE FROM blocks WHERE id=?");
            for (std::int64_t id : ids) {
                drop.Reset();
                drop.Bind(1, id);
                ok = ok && drop.Run();
            }
            dropped = true;
        }
    }
    // Sessions with blocks left take their earliest block start and summed frames; sessions left
    // with no block are deleted.
    if (ok && dropped) {
        // Sessions follow their blocks: cut at the front, or gone with the last of them.
        ok = Exec(
            "UPDATE sessions SET first_ms = (SELECT min(first_ms) FROM blocks b WHERE "
            "b.session = sessions.id), frames = (SELECT sum(frames) FROM blocks b WHERE "
            "b.session = sessions.id) WHERE EXISTS (SELECT 1 FROM blocks b WHERE "
            "b.session = sessions.id);"
            "DELETE FROM sessions WHERE NOT EXISTS (SELECT 1 FROM blocks b WHERE "
            "b.session = sessions.id);");
    }
    // Any failed step rolls back the whole transaction, so a partial cut never reaches the file.
    ok = ok && Exec("COMMIT");
    if (!ok) {
        Failed("cannot drop old history");
        Exec("ROLLBACK");
        return false;
    }
    // Open blocks' rows may have been deleted or rewritten, so every open block restarts empty
    // with a new row; the session is kept only if its row survived.
    if (dropped) {
        // The rows written so far are left as they are; new frames start new rows (and a new
        // session where retention took the whole of the old one).
        for (auto& [sensor, open] : open_) {
            Statement exists(db_, "SELECT 1 FROM sessions WHERE id=?");
            exists.Bind(1, open.sessionId);
            if (exists.Step() != SQLITE_ROW) open.sessionId = 0;
            open.rowId = 0;
            open.committed = 0;
            open.block = HistoryBlock{};
        }
        // Incremental vacuum returns the freed pages to the file system, and the truncating
        // checkpoint shrinks the log left by the deletes.
        Exec("PRAGMA incremental_vacuum");
        Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    return true;
}

// A TCP link is named by address and port text, joined by a colon; any other link by its serial
// device path.
std::string HistorySensorName(const LinkSettings& settings) {
    if (settings.protocol == kProtocolTcp)
        return std::string(settings.ipAddress) + ":" + std::string(settings.portText);
    return SerialDevicePath(settings).toStdString();
}
