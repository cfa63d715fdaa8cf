// Detaching from whatever started the program once the show is on the
// screen, as `swaylock -f` does: an idle tool that waits for each command it
// runs (swayidle -w) goes on to its next timeout, and the command says
// whether the show came. The process forks before anything else runs in it
// (no thread yet, no connection); the parent waits, up to a bound, for the
// child to say its show is up, and exits 0 then, or with the child's status
// where the child ends first.
#pragma once

#include <sys/types.h>

#include "host/unique_fd.h"

namespace zarvo {

// Seconds the command waits for the show: a compositor's answer to the
// connection and to the show's first configure, each bounded by
// DisplayAnswerSeconds, and the start between.
inline constexpr double kDetachSeconds = 15;

// In the child (and where the fork fails: the show runs undetached):
// returns. In the parent: never returns, the process exits with what
// AwaitShown gives.
void Detach(double seconds = kDetachSeconds);

// The parent's wait on readFd, the pipe child says it is shown on: 0 once a
// byte comes; the child's status (128 + the signal for one killed) once it
// ends first; past seconds, 1 with one line on stderr and the child ended.
int AwaitShown(int readFd, pid_t child, double seconds);

// Where SayShown writes; none, as at the start, for no one waiting.
void SetShownFd(UniqueFd fd);
bool ShownAwaited();
// Tells whoever waits that the show is up, once; nothing after.
void SayShown();
// Lets go of it unsaid: in a child forked that is not the one to say it.
void ForgetShown();

}  // namespace zarvo
