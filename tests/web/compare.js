// Loaded into the page by the tests: compares the canvas as it is now with pictures the
// headless runner captured, served beside the page. The browser decodes the PNG files.
window.maruleCompare = (() => {
  const pictures = new Map();  // url -> Promise of its ImageData

  function picture(url) {
    if (!pictures.has(url)) {
      pictures.set(url, new Promise((resolve, reject) => {
        const image = new Image();
        image.onload = () => {
          const canvas = document.createElement('canvas');
          canvas.width = image.width;
          canvas.height = image.height;
          const context = canvas.getContext('2d');
          context.drawImage(image, 0, 0);
          resolve(context.getImageData(0, 0, image.width, image.height));
        };
        image.onerror = () => reject(new Error(`cannot load ${url}`));
        image.src = url;
      }));
    }
    return pictures.get(url);
  }

  function screen() {
    const canvas = document.getElementById('screen');
    return canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
  }

  // The pixels (x, y) that differ between the canvas and `url` in the boxes
  // [x0, y0, x1, y1) of `inside` (all when empty), leaving out those of `outside`.
  async function differences(url, inside = [], outside = [], limit = 20, have = screen()) {
    const want = await picture(url);
    const boxes = inside.length ? inside : [[0, 0, want.width, want.height]];
    const left = (x, y) => outside.some(([x0, y0, x1, y1]) =>
      x >= x0 && x < x1 && y >= y0 && y < y1);
    const found = [];
    let count = 0;
    for (const [x0, y0, x1, y1] of boxes) {
      for (let y = y0; y < y1; y++) {
        for (let x = x0; x < x1; x++) {
          const i = (y * want.width + x) * 4;
          if (left(x, y)) continue;
          if (want.data[i] !== have.data[i] || want.data[i + 1] !== have.data[i + 1] ||
              want.data[i + 2] !== have.data[i + 2]) {
            if (found.length < limit) found.push([x, y]);
            count++;
          }
        }
      }
    }
    return {count, first: found};
  }

  // The first of `urls` the canvas, as it is now, equals in the boxes; or null.
  async function matchAny(urls, inside = [], outside = []) {
    const have = screen();
    for (const url of urls) {
      if ((await differences(url, inside, outside, 0, have)).count === 0) return url;
    }
    return null;
  }

  return {differences, matchAny};
})();
