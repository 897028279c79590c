// The only file that talks to libfuse3 (low-level API): inode in, node of
// the mounted tree out. Every operation that would change the volume
// answers EROFS; the mount itself is read-only too, so that the kernel says
// so before it asks.

// 3.12: the loop takes a configuration this file owns (the one of 3.14's
// older entry point is had for each loop and never given back).
#define FUSE_USE_VERSION 312

#include "mount/Mount_Volume.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fuse_lowlevel.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

// The low-level API, answered by inode: the high-level one keeps a listing
// of its own for each open directory and frees it only on the release, and
// a release the kernel still has queued when a signal ends the session never
// comes, nor one for a directory a reader holds open across the unmount.
// Here nothing lives from one request to the next but the tree's kept files.

namespace {

// The kernel may keep what it learnt: nothing under the mount ever changes.
constexpr double CACHE_SECONDS = 3600.0;
constexpr unsigned NAME_MAX_BYTES = 255;

TMountTree& Tree(fuse_req_t Req) {
    return *static_cast<TMountTree*>(fuse_req_userdata(Req));
}

// Inode numbers are node numbers + 1, so that the root is FUSE_ROOT_ID.
std::int64_t Node_Of(const TMountTree& T, fuse_ino_t Ino) {
    return Ino >= 1 && Ino <= T.Count() ? static_cast<std::int64_t>(Ino - 1) : -1;
}

void Fill_Stat(const TMountTree& T, std::uint32_t No, struct stat& St) {
    const RMountNode& n = T.Node(No);
    std::memset(&St, 0, sizeof St);
    St.st_ino = No + 1;
    St.st_mode = n.IsDir ? S_IFDIR | 0555 : S_IFREG | 0444;
    St.st_nlink = n.IsDir ? 2 : 1;
    St.st_uid = getuid();
    St.st_gid = getgid();
    St.st_size = n.SizeBytes;
    St.st_blksize = T.ClusterBytes() > 0 ? T.ClusterBytes() : 512;
    St.st_blocks = (n.SizeBytes + 511) / 512;
    St.st_mtim.tv_sec = St.st_atim.tv_sec = St.st_ctim.tv_sec = n.MTime;
}

void Op_Lookup(fuse_req_t Req, fuse_ino_t Parent, const char* Name) {
    const TMountTree& t = Tree(Req);
    const std::int64_t dir = Node_Of(t, Parent);
    if (dir < 0 || !t.Node(static_cast<std::uint32_t>(dir)).IsDir) {
        fuse_reply_err(Req, dir < 0 ? ENOENT : ENOTDIR);
        return;
    }
    struct fuse_entry_param e;
    std::memset(&e, 0, sizeof e);
    e.entry_timeout = e.attr_timeout = CACHE_SECONDS;
    // Inode 0 tells the kernel to remember the name as missing.
    const std::int64_t no = t.Child(static_cast<std::uint32_t>(dir), Name);
    if (no >= 0) {
        e.ino = static_cast<fuse_ino_t>(no) + 1;
        Fill_Stat(t, static_cast<std::uint32_t>(no), e.attr);
    }
    fuse_reply_entry(Req, &e);
}

void Op_Getattr(fuse_req_t Req, fuse_ino_t Ino, struct fuse_file_info*) {
    const TMountTree& t = Tree(Req);
    const std::int64_t no = Node_Of(t, Ino);
    if (no < 0) {
        fuse_reply_err(Req, ENOENT);
        return;
    }
    struct stat st;
    Fill_Stat(t, static_cast<std::uint32_t>(no), st);
    fuse_reply_attr(Req, &st, CACHE_SECONDS);
}

// The listing is ".", "..", then the children; Offset is the place of the
// next entry in it, so that no open directory needs a state of its own.
void Op_Readdir(fuse_req_t Req, fuse_ino_t Ino, size_t Size, off_t Offset, struct fuse_file_info*) {
    const TMountTree& t = Tree(Req);
    const std::int64_t no = Node_Of(t, Ino);
    if (no < 0 || !t.Node(static_cast<std::uint32_t>(no)).IsDir) {
        fuse_reply_err(Req, no < 0 ? ENOENT : ENOTDIR);
        return;
    }
    const RMountNode& dir = t.Node(static_cast<std::uint32_t>(no));
    std::unique_ptr<char[]> buf(new (std::nothrow) char[Size]);
    if (buf == nullptr) {
        fuse_reply_err(Req, ENOMEM);
        return;
    }
    const std::size_t count = dir.Children.size() + 2;
    std::size_t used = 0;
    for (std::size_t i = Offset < 0 ? 0 : static_cast<std::size_t>(Offset); i < count; ++i) {
        struct stat st;
        const char* name = i == 0 ? "." : "..";
        if (i < 2) {
            // The kernel answers ".." itself; its number here is not read.
            Fill_Stat(t, static_cast<std::uint32_t>(no), st);
        } else {
            const std::uint32_t child = dir.Children[i - 2];
            Fill_Stat(t, child, st);
            name = t.Node(child).Name.c_str();
        }
        const std::size_t need = fuse_add_direntry(Req, buf.get() + used, Size - used, name, &st,
                                                   static_cast<off_t>(i + 1));
        if (need > Size - used)
            break;
        used += need;
    }
    fuse_reply_buf(Req, buf.get(), used);
}

void Op_Open(fuse_req_t Req, fuse_ino_t Ino, struct fuse_file_info* Fi) {
    if ((Fi->flags & O_ACCMODE) != O_RDONLY || (Fi->flags & O_TRUNC) != 0) {
        fuse_reply_err(Req, EROFS);
        return;
    }
    TMountTree& t = Tree(Req);
    const std::int64_t no = Node_Of(t, Ino);
    if (no < 0) {
        fuse_reply_err(Req, ENOENT);
        return;
    }
    if (t.Node(static_cast<std::uint32_t>(no)).IsDir) {
        fuse_reply_err(Req, EISDIR);
        return;
    }
    OMountFile* f = t.Open_Kept(static_cast<std::uint32_t>(no));
    if (f == nullptr) {
        fuse_reply_err(Req, ENOMEM);
        return;
    }
    Fi->fh = reinterpret_cast<std::uint64_t>(f);
    Fi->keep_cache = 1;
    // A kernel that gave the open up meanwhile sends no release for it.
    if (fuse_reply_open(Req, Fi) != 0)
        t.Close(f);
}

void Op_Read(fuse_req_t Req, fuse_ino_t, size_t Size, off_t Offset, struct fuse_file_info* Fi) {
    const auto* f = reinterpret_cast<const OMountFile*>(Fi->fh);
    std::unique_ptr<Byte[]> buf(new (std::nothrow) Byte[Size]);
    const std::int64_t got = buf == nullptr ? -1 : Tree(Req).Read(*f, Offset, Size, buf.get());
    if (got < 0)
        fuse_reply_err(Req, ENOMEM);
    else
        fuse_reply_buf(Req, reinterpret_cast<const char*>(buf.get()),
                       static_cast<std::size_t>(got));
}

void Op_Release(fuse_req_t Req, fuse_ino_t, struct fuse_file_info* Fi) {
    Tree(Req).Close(reinterpret_cast<OMountFile*>(Fi->fh));
    fuse_reply_err(Req, 0);
}

void Op_Statfs(fuse_req_t Req, fuse_ino_t) {
    const TMountTree& t = Tree(Req);
    struct statvfs st;
    std::memset(&st, 0, sizeof st);
    st.f_bsize = st.f_frsize =
        static_cast<unsigned long>(t.ClusterBytes() > 0 ? t.ClusterBytes() : 512);
    st.f_blocks = static_cast<fsblkcnt_t>(t.VolumeClusters());
    st.f_files = t.Count();
    st.f_namemax = NAME_MAX_BYTES;
    st.f_flag = ST_RDONLY;
    fuse_reply_statfs(Req, &st);
}

// Everything that would change the volume.
void Refuse_Setattr(fuse_req_t Req, fuse_ino_t, struct stat*, int, struct fuse_file_info*) {
    fuse_reply_err(Req, EROFS);
}
void Refuse_Mknod(fuse_req_t Req, fuse_ino_t, const char*, mode_t, dev_t) {
    fuse_reply_err(Req, EROFS);
}
void Refuse_Mkdir(fuse_req_t Req, fuse_ino_t, const char*, mode_t) {
    fuse_reply_err(Req, EROFS);
}
void Refuse_Name(fuse_req_t Req, fuse_ino_t, const char*) {
    fuse_reply_err(Req, EROFS);
}
void Refuse_Symlink(fuse_req_t Req, const char*, fuse_ino_t, const char*) {
    fuse_reply_err(Req, EROFS);
}
void Refuse_Rename(fuse_req_t Req, fuse_ino_t, const char*, fuse_ino_t, const char*, unsigned int) {
    fuse_reply_err(Req, EROFS);
}
void Refuse_Link(fuse_req_t Req, fuse_ino_t, fuse_ino_t, const char*) {
    fuse_reply_err(Req, EROFS);
}
void Refuse_Write(fuse_req_t Req, fuse_ino_t, const char*, size_t, off_t, struct fuse_file_info*) {
    fuse_reply_err(Req, EROFS);
}
void Refuse_Setxattr(fuse_req_t Req, fuse_ino_t, const char*, const char*, size_t, int) {
    fuse_reply_err(Req, EROFS);
}
void Refuse_Create(fuse_req_t Req, fuse_ino_t, const char*, mode_t, struct fuse_file_info*) {
    fuse_reply_err(Req, EROFS);
}
void Refuse_Fallocate(fuse_req_t Req, fuse_ino_t, int, off_t, off_t, struct fuse_file_info*) {
    fuse_reply_err(Req, EROFS);
}

struct fuse_lowlevel_ops Operations() {
    struct fuse_lowlevel_ops ops;
    std::memset(&ops, 0, sizeof ops);
    ops.lookup = Op_Lookup;
    ops.getattr = Op_Getattr;
    ops.readdir = Op_Readdir;
    ops.open = Op_Open;
    ops.read = Op_Read;
    ops.release = Op_Release;
    ops.statfs = Op_Statfs;
    ops.setattr = Refuse_Setattr;
    ops.mknod = Refuse_Mknod;
    ops.mkdir = Refuse_Mkdir;
    ops.unlink = Refuse_Name;
    ops.rmdir = Refuse_Name;
    ops.removexattr = Refuse_Name;
    ops.symlink = Refuse_Symlink;
    ops.rename = Refuse_Rename;
    ops.link = Refuse_Link;
    ops.write = Refuse_Write;
    ops.setxattr = Refuse_Setxattr;
    ops.create = Refuse_Create;
    ops.fallocate = Refuse_Fallocate;
    return ops;
}

// libfuse installs its handlers (which end the session, and so unmount)
// only over the default ones; the unattended command catches SIGINT itself.
void Default_Signals() {
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        std::signal(sig, SIG_DFL);
}

} // namespace

bool Mount_Volume(TMountTree& Tree, const std::string& Dir, const std::string& FsName,
                  const std::function<void()>& Mounted, std::string& Why) {
    struct stat st;
    if (stat(Dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        Why = "not a directory";
        return false;
    }
    const int dev = open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (dev < 0) {
        Why = std::string("/dev/fuse: ") + std::strerror(errno);
        return false;
    }
    close(dev);

    // auto_unmount: fusermount3 watches the process, so that one that dies
    // (a crash, SIGKILL) leaves no dead mount behind.
    char* opts = nullptr;
    const std::string fsname = "fsname=" + FsName;
    struct fuse_args args = FUSE_ARGS_INIT(0, nullptr);
    bool ok =
        fuse_opt_add_arg(&args, "vellomar") == 0 &&
        fuse_opt_add_opt(&opts, "ro,default_permissions,auto_unmount,subtype=vellomar") == 0 &&
        fuse_opt_add_opt_escaped(&opts, fsname.c_str()) == 0 &&
        fuse_opt_add_arg(&args, "-o") == 0 && fuse_opt_add_arg(&args, opts) == 0;
    std::free(opts);
    const struct fuse_lowlevel_ops ops = Operations();
    struct fuse_session* session = ok ? fuse_session_new(&args, &ops, sizeof ops, &Tree) : nullptr;
    fuse_opt_free_args(&args);
    if (session == nullptr) {
        Why = "the file system could not be set up";
        return false;
    }
    // The handlers before the mount: a signal that comes while it is made
    // ends the session, and the loop below unmounts at once.
    Default_Signals();
    if (fuse_set_signal_handlers(session) != 0) {
        fuse_session_destroy(session);
        Why = "its signal handlers could not be set";
        return false;
    }
    if (fuse_session_mount(session, Dir.c_str()) != 0) {
        fuse_remove_signal_handlers(session);
        fuse_session_destroy(session);
        Why = "the mount was refused (see the reason above)";
        return false;
    }
    if (Mounted)
        Mounted();
    // Ended by an unmount (0) or by a signal (its number), both clean; an
    // error of the session is negative.
    struct fuse_loop_config* loop = fuse_loop_cfg_create();
    const int res = loop == nullptr ? -ENOMEM : fuse_session_loop_mt(session, loop);
    fuse_loop_cfg_destroy(loop);
    fuse_remove_signal_handlers(session);
    fuse_session_unmount(session);
    fuse_session_destroy(session);
    if (res < 0) {
        Why = std::string("the session ended: ") + std::strerror(-res);
        return false;
    }
    return true;
}
