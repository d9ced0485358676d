// In a frame of another page, keys go to whichever frame has focus, and a page that has just
// been framed has none: a note says "click here to type" for as long as the frame lacks it.

// Adds #focus-notice to `document`'s body when the page is framed; does nothing otherwise.
export function attachFocusNotice(document) {
  const view = document.defaultView;
  if (view.top === view) return;
  const notice = document.createElement('p');
  notice.id = 'focus-notice';
  notice.textContent = 'click here to type';
  document.body.append(notice);
  const update = () => {
    notice.hidden = document.hasFocus();
  };
  view.addEventListener('focus', update);
  view.addEventListener('blur', update);
  update();
}
