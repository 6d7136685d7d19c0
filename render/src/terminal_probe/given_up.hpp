#pragma once
// The terminals a probe of this process gave up on. Every later probe of
// such a terminal gives up at once and writes nothing: a terminal that never
// answers costs the probe's patience once, and no reply owed to an earlier
// query is ever taken for a later one's.

namespace vantok::render::probe_given_up {

bool recorded(int fd);
void record(int fd);
// Forgets the terminal on `fd`: a test's next pseudo terminal may get the
// same descriptor and device.
void forget(int fd);

}  // namespace vantok::render::probe_given_up
