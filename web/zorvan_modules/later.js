'use strict';
// Modules read earlier namespaces at load time and look later ones up only
// when called. These helpers make that look-up: an absent module or
// operation is skipped, and a failure inside it is logged under the caller's
// tag and never crosses into the caller.
(function (root) {
  function has(namespace, fn) {
    const ns = root[namespace];
    return !!ns && typeof ns[fn] === 'function';
  }

  // A caller for one module: call(namespace, fn, ...args) gives the
  // operation's result, or undefined when it is absent or throws.
  function callerFor(tag) {
    return function call(namespace, fn, ...args) {
      if (!has(namespace, fn)) return undefined;
      try {
        return root[namespace][fn](...args);
      } catch (err) {
        console.error(tag + ' ' + namespace + '.' + fn + ' failed', err);
        return undefined;
      }
    };
  }

  const ZorvanLater = { has, callerFor };
  root.ZorvanLater = ZorvanLater;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanLater;
})(globalThis);
