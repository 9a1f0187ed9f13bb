'use strict';
// The staff roster (administrators and super users) and the one function
// that prints an account name with the staff mark "@". Identity checks
// always use the raw name; the mark is only ever added here, to a raw name.
(function (root) {
  let admins = new Set();
  let supers = new Set();

  const key = (name) => (typeof name === 'string' ? name.trim().toLowerCase() : '');

  function namesOf(list) {
    const out = new Set();
    if (Array.isArray(list)) for (const n of list) if (key(n)) out.add(key(n));
    return out;
  }

  // A `staff` message replaces both sets.
  function setRoster(msg) {
    admins = namesOf(msg && msg.admins);
    supers = namesOf(msg && msg.supers);
  }

  // The user list may only add to the roster; returns whether it grew.
  function addFromUsers(users) {
    let grew = false;
    if (!Array.isArray(users)) return false;
    for (const u of users) {
      if (!u || !key(u.name)) continue;
      if (u.isAdmin && !admins.has(key(u.name))) {
        admins.add(key(u.name));
        grew = true;
      }
      if (u.isSuper && !supers.has(key(u.name))) {
        supers.add(key(u.name));
        grew = true;
      }
    }
    return grew;
  }

  const isAdmin = (name) => admins.has(key(name));
  const isSuper = (name) => supers.has(key(name));
  const isStaff = (name) => isAdmin(name) || isSuper(name);

  function staffDisplayName(name) {
    if (typeof name !== 'string' || name === '') return '';
    return isStaff(name) ? '@' + name : name;
  }

  const ZorvanStaff = {
    setRoster, addFromUsers, isAdmin, isSuper, isStaff, staffDisplayName,
    roster: () => ({ admins: [...admins], supers: [...supers] }),
  };
  root.ZorvanStaff = ZorvanStaff;
  root.staffDisplayName = staffDisplayName;
  root.ZorvanStaffName = staffDisplayName;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanStaff;
})(globalThis);
